// The bulk paths of the row decoders on rows wide enough for them: RLE8's
// runs of a few pixels written several at a time, and 1-bit rows converted a
// byte at a time. Each case shows the pixels as colour indexes, -1 for the
// black of pixels the data never reaches.

#include "imaging/bitmap/Bitmap.h"
#include "runtime/Stream.h"
#include "tests/support/BmpWriter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ruvelt;
using namespace ruvelt::test;

namespace {

using Indexes = std::vector<std::vector<int>>; // rows, top row first

Rgb Entry(int i)
{
    return {static_cast<std::uint8_t>(i * 67 + 20), static_cast<std::uint8_t>(200 - i * 41), static_cast<std::uint8_t>(i * 29 + 3)};
}

std::vector<Rgb> Colours(const Bytes& file)
{
    TBitmap picture;
    TMemoryStream stream(file);
    picture.LoadFromStream(stream);
    std::vector<Rgb> pixels;
    Bytes row(static_cast<std::size_t>(picture.Width()) * 3);
    for (int y = 0; y < picture.Height(); ++y) {
        picture.ReadRowBGR(y, row.data());
        for (std::size_t x = 0; x < row.size(); x += 3)
            pixels.push_back({row[x + 2], row[x + 1], row[x]});
    }
    return pixels;
}

std::vector<Rgb> Expected(const Indexes& indexes)
{
    std::vector<Rgb> pixels;
    for (const auto& row : indexes)
        for (int i : row)
            pixels.push_back(i < 0 ? Rgb{} : Entry(i));
    return pixels;
}

// A row of width pixels: the given ones, then black.
std::vector<int> Row(int width, std::vector<int> start)
{
    start.resize(static_cast<std::size_t>(width), -1);
    return start;
}

} // namespace

TEST(RowDecoding, Rle8RunsOfAFewPixelsFillWideRowsExactly)
{
    constexpr int kW = 16;
    struct Case {
        const char* what;
        Bytes runs; // one line, then end of bitmap
        std::vector<int> row;
    } cases[] = {
        {"short runs, then the end of the line: the rest stays black", {1, 1, 2, 2, 1, 3, 0, 0},
         Row(kW, {1, 2, 2, 3})},
        {"runs up to the last column and past it", {4, 1, 4, 2, 4, 3, 3, 1, 2, 2},
         {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 1, 1, 1, 2}},
        {"a run of five between runs of one", {1, 3, 5, 1, 1, 2, 0, 0}, Row(kW, {3, 1, 1, 1, 1, 1, 2})},
        {"a run of six, then one", {6, 2, 1, 3, 0, 0}, Row(kW, {2, 2, 2, 2, 2, 2, 3})},
        {"runs of five up to the last column", {5, 1, 5, 2, 5, 3, 1, 1},
         {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 1}},
        {"a delta after short runs skips black pixels", {1, 1, 1, 2, 0, 2, 3, 0, 1, 3, 0, 0},
         Row(kW, {1, 2, -1, -1, -1, 3})},
        {"an absolute run after short runs", {2, 1, 0, 3, 2, 3, 1, 0, 1, 2}, Row(kW, {1, 1, 2, 3, 1, 2})},
        {"the last column by a run of one", {15, 2, 1, 3}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3}},
        {"a run of the whole line", {16, 2}, Row(kW, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2})},
    };
    for (const Case& c : cases) {
        // Two lines: the case's line at the bottom, a line of colour 1 above,
        // so that nothing may spill from one line into the next.
        Bytes runs = c.runs;
        if (runs.size() < 2 || runs[runs.size() - 2] != 0 || runs.back() != 0)
            runs.insert(runs.end(), {0, 0});
        runs.insert(runs.end(), {kW, 1, 0, 0, 0, 1});
        const BmpSpec plan{.width = kW, .height = 2, .bitCount = 8, .compression = BI_RLE8,
                           .colorTable = ColorTable(256, Entry), .pixels = runs};
        EXPECT_EQ(Colours(WriteBmp(plan)), Expected({Row(kW, std::vector<int>(kW, 1)), c.row})) << c.what;
    }
}

TEST(RowDecoding, OneBitRowsAreConvertedWholeBytesAndTheRest)
{
    const auto bit = [](int x, int y) { return static_cast<std::uint32_t>((x * 7 + y * 3) % 5 < 2); };
    for (int width : {1, 7, 8, 9, 16, 29, 64}) {
        const BmpSpec plan{.width = width, .height = 3, .bitCount = 1, .colorTable = ColorTable(2, Entry),
                           .pixels = PackRows(width, 3, 1, false, bit)};
        Indexes indexes(3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                indexes[static_cast<std::size_t>(y)].push_back(static_cast<int>(bit(x, y)));
        EXPECT_EQ(Colours(WriteBmp(plan)), Expected(indexes)) << width << " pixels wide";
    }
}
