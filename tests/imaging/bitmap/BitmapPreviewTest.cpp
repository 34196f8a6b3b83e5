#include "imaging/bitmap/Bitmap.h"

#include "imaging/canvas/Canvas.h"
#include "tests/imaging/bitmap/BitmapTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ruvelt;
using namespace ruvelt::test;

namespace {

class RecordingCanvas final : public TCanvas {
public:
    struct Call {
        TRectF dest;
        PixelImage image;
    };
    std::vector<Call> images;
    int otherCalls = 0;

    void DrawImage(const TRectF& dest, const PixelImage& image) override { images.push_back({dest, image}); }
    void DrawPath(const CanvasPath&, const TPen*, const TBrush*, FillRule) override { ++otherCalls; }
    void DrawText(const CanvasText&) override { ++otherCalls; }
};

constexpr TRect kPreview{0, 0, 113, 113};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

Rgb PixelAt(const PixelImage& image, int x, int y)
{
    const std::uint8_t* p = image.Row(y) + 4 * x;
    return {p[2], p[1], p[0]};
}

// Draws the bitmap into dest and returns the one image drawn.
PixelImage DrawOnce(TBitmap& bitmap, const TRect& dest = kPreview)
{
    RecordingCanvas canvas;
    bitmap.Draw(canvas, dest);
    EXPECT_EQ(canvas.otherCalls, 0);
    if (canvas.images.size() != 1) {
        ADD_FAILURE() << canvas.images.size() << " images drawn";
        return {};
    }
    const RecordingCanvas::Call& call = canvas.images[0];
    EXPECT_EQ(call.dest, (TRectF{double(dest.left), double(dest.top), double(dest.right), double(dest.bottom)}));
    EXPECT_EQ(call.image.width, dest.Width());
    EXPECT_EQ(call.image.height, dest.Height());
    EXPECT_FALSE(call.image.hasAlpha);
    EXPECT_EQ(call.image.bgra.size(), std::size_t(dest.Width()) * std::size_t(dest.Height()) * 4);
    return call.image;
}

// Each source pixel's colour names its position: red and green the column,
// blue the row.
Rgb Position(int x, int y)
{
    return {std::uint8_t(x & 255), std::uint8_t(x >> 8), std::uint8_t(y)};
}

// The two-colour picture: value(x, y) is the index, rows top first.
Bytes OneBit(int width, int height, Rgb zero, Rgb one, const std::function<bool(int, int)>& value)
{
    return WriteBmp({.width = width, .height = height, .bitCount = 1, .colorTable = {zero, one},
                     .pixels = PackRows(width, height, 1, false, [&](int x, int y) { return value(x, y) ? 1u : 0u; })});
}

} // namespace

// A picture wider than high is squeezed into the square: whole rows and
// columns are dropped, destination pixel (x, y) taking source column
// x * 300 / 113 and row y * 100 / 113, nothing averaged.
TEST(BitmapPreview, ShrinksByDroppingRowsAndColumns)
{
    TBitmap bitmap = LoadBytes(Bmp24(300, 100, Position));
    const PixelImage image = DrawOnce(bitmap);
    ASSERT_EQ(image.width, 113);
    for (int y = 0; y < 113; ++y)
        for (int x = 0; x < 113; ++x)
            ASSERT_EQ(PixelAt(image, x, y), Position(x * 300 / 113, y * 100 / 113)) << x << ", " << y;
}

// A small picture is enlarged into blocks: each source pixel fills a run of
// 7 or 8 destination pixels (113 / 16) in each direction, in order.
TEST(BitmapPreview, EnlargesIntoBlocks)
{
    TBitmap bitmap = LoadBytes(Bmp24(16, 16, Position));
    const PixelImage image = DrawOnce(bitmap);
    ASSERT_EQ(image.width, 113);
    auto runs = [](const std::vector<Rgb>& line) {
        std::vector<std::pair<Rgb, int>> out;
        for (const Rgb& c : line) {
            if (out.empty() || !(out.back().first == c))
                out.push_back({c, 0});
            ++out.back().second;
        }
        return out;
    };
    for (int y = 0; y < 113; ++y) {
        std::vector<Rgb> row, column;
        for (int i = 0; i < 113; ++i) {
            row.push_back(PixelAt(image, i, y));
            column.push_back(PixelAt(image, y, i));
        }
        const auto rowRuns = runs(row), columnRuns = runs(column);
        ASSERT_EQ(rowRuns.size(), 16u);
        ASSERT_EQ(columnRuns.size(), 16u);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(rowRuns[std::size_t(i)].first, Position(i, y * 16 / 113));
            EXPECT_EQ(columnRuns[std::size_t(i)].first, Position(y * 16 / 113, i));
            EXPECT_GE(rowRuns[std::size_t(i)].second, 7);
            EXPECT_LE(rowRuns[std::size_t(i)].second, 8);
            EXPECT_GE(columnRuns[std::size_t(i)].second, 7);
            EXPECT_LE(columnRuns[std::size_t(i)].second, 8);
        }
    }
}

// Every store layout samples to the same colours as its rows read, and a
// top-down picture is shown upright.
TEST(BitmapPreview, SamplesEveryLayoutLikeItsRows)
{
    const auto value = [](int x, int y) { return std::uint32_t((x * 7 + y * 3) % 16); };
    const std::vector<Rgb> table16 =
        ColorTable(16, [](int i) { return Rgb{std::uint8_t(i * 16), std::uint8_t(200 - i * 9), std::uint8_t(i * i)}; });
    std::vector<std::pair<std::string, Bytes>> files;
    for (int bits : {4, 8, 16, 24, 32}) {
        for (bool topDown : {false, true}) {
            const bool indexed = bits <= 8;
            const BmpSpec plan{
                .width = 9, .height = topDown ? -5 : 5, .bitCount = bits,
                .colorTable = indexed ? table16 : std::vector<Rgb>{}, .colorsUsed = indexed ? 16u : 0u,
                .pixels = PackRows(9, 5, bits, topDown, [&](int x, int y) { return indexed ? value(x, y) : value(x, y) * 0x0F0B07u; })};
            files.push_back({std::to_string(bits) + (topDown ? "-bit top-down" : "-bit bottom-up"), WriteBmp(plan)});
        }
    }
    files.push_back({"RLE8", WriteBmp({.width = 9, .height = 2, .bitCount = 8, .compression = BI_RLE8,
                                       .colorTable = {{1, 2, 3}, {200, 100, 50}}, .colorsUsed = 2,
                                       .pixels = {4, 1, 0, 0, 0, 3, 1, 0, 1, 0, 0, 1}})});

    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        TBitmap bitmap = LoadBytes(file);
        const Picture rows = PixelsOf(bitmap);
        const PixelImage image = DrawOnce(bitmap, {5, 7, 45, 37});
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                ASSERT_EQ(PixelAt(image, x, y),
                          rows[std::size_t(y * bitmap.Height() / 30)][std::size_t(x * bitmap.Width() / 40)])
                    << x << ", " << y;
    }

    TBitmap upright = LoadBytes(WriteBmp({.width = 3, .height = -2, .pixels = PackRows(3, 2, 24, true, [](int x, int y) {
                                              return std::uint32_t(x * 80 + y * 0x10000);
                                          })}));
    const PixelImage image = DrawOnce(upright, {0, 0, 3, 2});
    EXPECT_EQ(PixelAt(image, 2, 0), (Rgb{0, 0, 160}));
    EXPECT_EQ(PixelAt(image, 2, 1), (Rgb{1, 0, 160}));
}

// A two-colour picture keeps a one-pixel line through a shrink, whichever
// index is black: the pixels dropped are AND-ed into the one kept. Column
// 150 and row 77 of the 300 x 300 picture are not among the ones kept
// (148, 151 and 76, 79 are), so plain dropping would lose both lines.
TEST(BitmapPreview, OneBitShrinkKeepsThinBlackLines)
{
    const auto line = [](int x, int y) { return x == 150 || y == 77; };
    struct Case {
        const char* name;
        Rgb zero, one;
        bool blackIsOne;
    } cases[] = {
        {"black is index 1", kWhite, kBlack, true},
        {"black is index 0", kBlack, kWhite, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap = LoadBytes(OneBit(300, 300, c.zero, c.one, [&](int x, int y) {
            return line(x, y) == c.blackIsOne;
        }));
        const PixelImage image = DrawOnce(bitmap);
        for (int y = 0; y < 113; ++y)
            for (int x = 0; x < 113; ++x)
                ASSERT_EQ(PixelAt(image, x, y), x == 56 || y == 29 ? kBlack : kWhite) << x << ", " << y;
    }
}

// A shrink of a wide picture folds dozens of columns into each pixel kept,
// a range that starts, runs through and ends at any bit of a byte: a single
// black column anywhere in it shows, in the one pixel whose range holds it.
// Columns 60 apart fall into different pixels; every offset is tried.
TEST(BitmapPreview, OneBitShrinkFindsALineAnywhereInAWideRange)
{
    constexpr int kWidth = 3001, kApart = 60; // about 26.6 source columns a pixel
    const auto pixelOf = [](int column) {
        int i = 0;
        while (static_cast<long long>(i + 1) * kWidth / 113 <= column)
            ++i;
        return i;
    };
    for (const bool blackIsOne : {true, false}) {
        for (int offset = 0; offset < kApart; ++offset) {
            const auto line = [&](int x) { return x % kApart == offset; };
            TBitmap bitmap = LoadBytes(OneBit(kWidth, 2, blackIsOne ? kWhite : kBlack, blackIsOne ? kBlack : kWhite,
                                              [&](int x, int) { return line(x) == blackIsOne; }));
            std::vector<bool> black(113);
            for (int column = offset; column < kWidth; column += kApart)
                black[static_cast<std::size_t>(pixelOf(column))] = true;
            const PixelImage image = DrawOnce(bitmap, {0, 0, 113, 1});
            for (int x = 0; x < 113; ++x)
                ASSERT_EQ(PixelAt(image, x, 0), black[static_cast<std::size_t>(x)] ? kBlack : kWhite)
                    << "offset " << offset << ", pixel " << x << (blackIsOne ? ", black is 1" : ", black is 0");
        }
    }
}

// What is AND-ed are the colours: a block that mixes red and yellow shows
// red; an enlarged picture repeats its pixels.
TEST(BitmapPreview, OneBitCombinesColoursAndRepeatsOnEnlarging)
{
    const Rgb red{255, 0, 0}, yellow{255, 255, 0};
    TBitmap shrink = LoadBytes(OneBit(4, 2, red, yellow, [](int x, int) { return x >= 1; }));
    const PixelImage shrunk = DrawOnce(shrink, {0, 0, 2, 1});
    EXPECT_EQ(PixelAt(shrunk, 0, 0), red);    // columns 0 and 1: red AND yellow
    EXPECT_EQ(PixelAt(shrunk, 1, 0), yellow); // columns 2 and 3: yellow only

    TBitmap enlarge = LoadBytes(OneBit(2, 2, red, yellow, [](int x, int y) { return x != y; }));
    const PixelImage enlarged = DrawOnce(enlarge, {0, 0, 4, 6});
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(PixelAt(enlarged, x, y), (x / 2 != y / 3) ? yellow : red) << x << ", " << y;
}

// The pixels of one drawing are kept for the next at the same size; a
// drawing at another size, or at another place, is its own.
TEST(BitmapPreview, DrawsAgainAtEachSizeAsAFreshPictureWould)
{
    const Bytes file = Bmp24(300, 200, Position);
    const Bytes oneBit = OneBit(300, 200, kWhite, kBlack, [](int x, int y) { return (x * 7 + y * 3) % 11 == 0; });
    for (const Bytes* bytes : {&file, &oneBit}) {
        TBitmap picture = LoadBytes(*bytes);
        for (const TRect dest : {kPreview, TRect{0, 0, 7, 5}, TRect{3, 4, 10, 9}, TRect{0, 0, 113, 50}, kPreview}) {
            TBitmap fresh = LoadBytes(*bytes);
            const PixelImage expected = DrawOnce(fresh, dest);
            const PixelImage drawn = DrawOnce(picture, dest);
            EXPECT_EQ(drawn.bgra, expected.bgra) << dest.Width() << " x " << dest.Height();
        }
    }
}

TEST(BitmapPreview, DrawsNothingForAnEmptyPictureOrArea)
{
    RecordingCanvas canvas;
    TBitmap empty = LoadBytes({});
    empty.Draw(canvas, kPreview);
    TBitmap never;
    never.Draw(canvas, kPreview);
    TBitmap picture = LoadBytes(Bmp24(2, 2, Position));
    picture.Draw(canvas, {10, 10, 10, 50});
    picture.Draw(canvas, {10, 10, 50, 5});
    EXPECT_TRUE(canvas.images.empty());
    EXPECT_EQ(canvas.otherCalls, 0);
}
