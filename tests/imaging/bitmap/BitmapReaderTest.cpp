#include "imaging/bitmap/Bitmap.h"

#include "runtime/Exception.h"
#include "tests/imaging/bitmap/BitmapTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

using namespace ruvelt;
using namespace ruvelt::test;

namespace {

constexpr Rgb kBlack{0, 0, 0};

// Distinct colours for the entries of a colour table; entry 0 is not black,
// so that a pixel that takes "the zero of the store" by mistake shows.
Rgb EntryColor(int i)
{
    return {static_cast<std::uint8_t>(i * 37 + 11), static_cast<std::uint8_t>(255 - i * 23),
            static_cast<std::uint8_t>(i * 91 + 5)};
}

std::uint8_t Widen5(unsigned v)
{
    return static_cast<std::uint8_t>(v << 3 | v >> 2);
}

std::uint8_t Widen6(unsigned v)
{
    return static_cast<std::uint8_t>(v << 2 | v >> 4);
}

Rgb Direct(int x, int y)
{
    return {static_cast<std::uint8_t>(x * 50 + 3), static_cast<std::uint8_t>(y * 60 + 7),
            static_cast<std::uint8_t>(x * y * 7 + 1)};
}

std::uint32_t Packed(const Rgb& c)
{
    return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

struct ReaderCase {
    std::string name;
    Bytes file;
    int width = 0, height = 0;
    std::function<Rgb(int x, int y)> expected;
    int storeBits = 0; // BitCount() of the loaded picture
};

// An uncompressed picture in both row orders: value(x, y) is what is stored,
// expected(x, y) what must come out.
void AddBothOrders(std::vector<ReaderCase>& cases, const std::string& name, BmpSpec plan,
                   const std::function<std::uint32_t(int, int)>& value, const std::function<Rgb(int, int)>& expected)
{
    for (bool topDown : {false, true}) {
        BmpSpec s = plan;
        s.height = topDown ? -plan.height : plan.height;
        s.pixels = PackRows(s.width, plan.height, s.bitCount, topDown, value);
        cases.push_back({name + (topDown ? ", top-down" : ", bottom-up"), WriteBmp(s), plan.width, plan.height,
                         expected, plan.bitCount});
    }
}

void AddIndexedCases(std::vector<ReaderCase>& cases)
{
    struct Depth {
        int bits, width, height;
        std::function<std::uint32_t(int, int)> index;
    } depths[] = {
        {1, 11, 3, [](int x, int y) { return std::uint32_t((x * 3 + y) % 2); }},
        {4, 7, 3, [](int x, int y) { return std::uint32_t((x + 5 * y) % 16); }},
        {8, 5, 4, [](int x, int y) { return std::uint32_t((x * 41 + y * 17) % 256); }},
    };
    for (const Depth& d : depths) {
        const BmpSpec plan{.width = d.width, .height = d.height, .bitCount = d.bits,
                           .colorTable = ColorTable(1 << d.bits, EntryColor)};
        AddBothOrders(cases, std::to_string(d.bits) + "-bit", plan, d.index,
                      [index = d.index](int x, int y) { return EntryColor(int(index(x, y))); });
    }

    const BmpSpec os2{.width = 5, .height = 3, .bitCount = 8, .headerSize = 12, .colorTable = ColorTable(256, EntryColor),
                      .pixels = PackRows(5, 3, 8, false, [](int x, int y) { return std::uint32_t(x * 50 + y); })};
    cases.push_back({"OS/2 8-bit with 3-byte entries", WriteBmp(os2), 5, 3,
                     [](int x, int y) { return EntryColor(x * 50 + y); }, 8});

    const BmpSpec gap{.width = 3, .height = 2, .bitCount = 8, .colorTable = ColorTable(256, EntryColor), .gapBeforePixels = 6,
                      .pixels = PackRows(3, 2, 8, false, [](int x, int y) { return std::uint32_t(x + 3 * y); })};
    cases.push_back({"gap between colour table and pixels", WriteBmp(gap), 3, 2,
                     [](int x, int y) { return EntryColor(x + 3 * y); }, 8});

    // Indexes past the entries that the table holds come out black.
    const BmpSpec few{.width = 8, .height = 1, .bitCount = 8, .colorTable = ColorTable(4, EntryColor), .colorsUsed = 4,
                      .pixels = PackRows(8, 1, 8, false, [](int x, int) { return std::uint32_t(x); })};
    cases.push_back({"indexes past a 4-entry table", WriteBmp(few), 8, 1,
                     [](int x, int) { return x < 4 ? EntryColor(x) : kBlack; }, 8});
}

void AddDirectCases(std::vector<ReaderCase>& cases)
{
    AddBothOrders(cases, "24-bit", {.width = 5, .height = 3, .bitCount = 24}, [](int x, int y) { return Packed(Direct(x, y)); }, Direct);
    AddBothOrders(
        cases, "32-bit, fourth byte ignored", {.width = 3, .height = 3, .bitCount = 32},
        [](int x, int y) { return 0xAB000000u | Packed(Direct(x, y)); }, Direct);

    // Bit 15 of a 5-5-5 pixel is unused.
    auto r5 = [](int x, int y) { return unsigned(x * 7 + y) & 31; };
    auto g5 = [](int x, int y) { return unsigned(x * 3 + y * 5) & 31; };
    auto b5 = [](int x, int y) { return unsigned(x + y * 11) & 31; };
    AddBothOrders(
        cases, "16-bit 5-5-5", {.width = 5, .height = 3, .bitCount = 16},
        [=](int x, int y) { return (x & 1) << 15 | r5(x, y) << 10 | g5(x, y) << 5 | b5(x, y); },
        [=](int x, int y) { return Rgb{Widen5(r5(x, y)), Widen5(g5(x, y)), Widen5(b5(x, y))}; });

    auto g6 = [](int x, int y) { return unsigned(x * 13 + y * 9) & 63; };
    auto value565 = [=](int x, int y) { return r5(x, y) << 11 | g6(x, y) << 5 | b5(x, y); };
    auto expected565 = [=](int x, int y) { return Rgb{Widen5(r5(x, y)), Widen6(g6(x, y)), Widen5(b5(x, y))}; };
    const BmpSpec after{.width = 5, .height = 3, .bitCount = 16, .compression = BI_BITFIELDS, .masks = {{0xF800, 0x07E0, 0x001F}}};
    AddBothOrders(cases, "16-bit 5-6-5, masks after a 40-byte header", after, value565, expected565);

    // The 12 bytes after a 124-byte header are not masks: here they are 0xEE,
    // which as masks would scramble every colour.
    BmpSpec inside = after;
    inside.headerSize = 124;
    inside.gapBeforePixels = 12;
    AddBothOrders(cases, "16-bit 5-6-5, masks inside a 124-byte header", inside, value565, expected565);

    // Channels wider than 8 bits keep their top 8.
    auto r10 = [](int x, int y) { return unsigned(x * 300 + y * 7) & 1023; };
    auto g10 = [](int x, int y) { return unsigned(x * 5 + y * 400) & 1023; };
    auto b10 = [](int x, int y) { return unsigned(x * 77 + y * 123) & 1023; };
    const BmpSpec wide{.width = 4, .height = 3, .bitCount = 32, .compression = BI_BITFIELDS,
                       .masks = {{0x3FF00000, 0x000FFC00, 0x000003FF}}};
    AddBothOrders(
        cases, "32-bit 10-10-10 bit fields", wide,
        [=](int x, int y) { return r10(x, y) << 20 | g10(x, y) << 10 | b10(x, y); },
        [=](int x, int y) {
            return Rgb{std::uint8_t(r10(x, y) >> 2), std::uint8_t(g10(x, y) >> 2), std::uint8_t(b10(x, y) >> 2)};
        });

    const BmpSpec v4{.width = 3, .height = 2, .bitCount = 32, .compression = BI_BITFIELDS, .headerSize = 108,
                     .masks = {{0x00FF0000, 0x0000FF00, 0x000000FF}}};
    AddBothOrders(
        cases, "32-bit bit fields in a 108-byte header", v4,
        [](int x, int y) { return 0x55000000u | Packed(Direct(x, y)); }, Direct);

    // The file holds the bottom half of the rows; the top half stays black.
    BmpSpec shortFile{.width = 4, .height = 6,
                      .pixels = PackRows(4, 6, 24, false, [](int x, int y) { return Packed(Direct(x, y)); })};
    shortFile.pixels.resize(shortFile.pixels.size() / 2);
    cases.push_back({"24-bit bottom-up missing its second half", WriteBmp(shortFile), 4, 6,
                     [](int x, int y) { return y < 3 ? kBlack : Direct(x, y); }, 24});
}

// Run-length pictures, bottom line first in the data. Pixels that the data
// skips are black, not colour 0.
void AddRunLengthCases(std::vector<ReaderCase>& cases)
{
    const Bytes rle8 = {
        3, 1,             // line 0: encoded run, three of 1
        0, 3, 2, 3, 2, 0, // absolute run of three, padded to a word
        0, 0,             // end of line
        2, 3,             // line 1: two of 3
        0, 2, 2, 1,       // delta: 2 right, 1 up, to (4, 2)
        2, 2,             // line 2: two of 2
        0, 0,             // end of line
        0, 4, 0, 1, 2, 3, // line 3: absolute run of four, no padding
        2, 1,             // two of 1
        0, 1,             // end of bitmap
        6, 3,             // after the end: ignored
    };
    const std::vector<std::vector<int>> picture8 = {
        {0, 1, 2, 3, 1, 1},
        {-1, -1, -1, -1, 2, 2},
        {3, 3, -1, -1, -1, -1},
        {1, 1, 1, 2, 3, 2},
    };

    const Bytes rle4 = {
        2, 0x12,                   // line 0: 1 2
        0, 5, 0x34, 0x56, 0x70, 0, // absolute run of five nibbles in three bytes, padded
        0, 0,                      // end of line
        0, 2, 3, 1,                // delta: 3 right, 1 up, to (3, 2)
        3, 0x9A,                   // line 2: 9 A 9
        0, 3, 0xBC, 0xD0,          // absolute run B C D; C and D fall past the right edge
        0, 1,                      // end of bitmap
    };
    const std::vector<std::vector<int>> picture4 = {
        {-1, -1, -1, 9, 10, 9, 11},
        {-1, -1, -1, -1, -1, -1, -1},
        {1, 2, 3, 4, 5, 6, 7},
    };

    struct Rle {
        const char* name;
        int bits;
        std::uint32_t compression;
        const Bytes& data;
        const std::vector<std::vector<int>>& picture;
        bool imageSize;
    } rles[] = {
        {"RLE8", 8, BI_RLE8, rle8, picture8, false},
        {"RLE8 with its image size", 8, BI_RLE8, rle8, picture8, true},
        {"RLE4", 4, BI_RLE4, rle4, picture4, false},
    };
    for (const Rle& r : rles) {
        const BmpSpec plan{.width = int(r.picture[0].size()), .height = int(r.picture.size()), .bitCount = r.bits,
                           .compression = r.compression, .colorTable = ColorTable(1 << r.bits, EntryColor),
                           .imageSize = r.imageSize ? std::uint32_t(r.data.size()) : 0, .pixels = r.data};
        cases.push_back({r.name, WriteBmp(plan), plan.width, plan.height,
                         [picture = r.picture](int x, int y) {
                             const int index = picture[std::size_t(y)][std::size_t(x)];
                             return index < 0 ? kBlack : EntryColor(index);
                         },
                         24});
    }
}

std::vector<ReaderCase> ReaderCases()
{
    std::vector<ReaderCase> cases;
    AddIndexedCases(cases);
    AddDirectCases(cases);
    AddRunLengthCases(cases);
    return cases;
}

} // namespace

TEST(BitmapReader, ReadsEveryFormatIntoExactPixels)
{
    for (const ReaderCase& c : ReaderCases()) {
        SCOPED_TRACE(c.name);
        const TBitmap bitmap = LoadBytes(c.file);
        ASSERT_EQ(bitmap.Width(), c.width);
        ASSERT_EQ(bitmap.Height(), c.height);
        for (int y = 0; y < c.height; ++y) {
            const std::vector<Rgb> row = RowOf(bitmap, y);
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(row[std::size_t(x)], c.expected(x, y))
                    << "pixel (" << x << ", " << y << "): " << ToString(row[std::size_t(x)]) << " instead of "
                    << ToString(c.expected(x, y));
        }
    }
}

// The encoder takes the rows of a 24-bit store as they stand: ScanLine must
// give the same bytes as ReadRowBGR, top row first, whatever the row order.
TEST(BitmapReader, StoreLayoutMatchesTheRowsItServes)
{
    for (const ReaderCase& c : ReaderCases()) {
        SCOPED_TRACE(c.name);
        const TBitmap bitmap = LoadBytes(c.file);
        EXPECT_EQ(bitmap.BitCount(), c.storeBits);
        EXPECT_EQ(bitmap.IsBGR24(), c.storeBits == 24);
        EXPECT_EQ(bitmap.Stride(), std::size_t((c.width * c.storeBits + 31) / 32 * 4));
        if (!bitmap.IsBGR24())
            continue;
        std::vector<std::uint8_t> bgr(std::size_t(c.width) * 3);
        for (int y = 0; y < c.height; ++y) {
            bitmap.ReadRowBGR(y, bgr.data());
            EXPECT_TRUE(std::equal(bgr.begin(), bgr.end(), bitmap.ScanLine(y))) << "row " << y;
        }
    }
}

TEST(BitmapReader, KeepsTheHeaderAsRead)
{
    const BmpSpec plan{.width = 2, .height = -2, .bitCount = 16, .compression = BI_BITFIELDS,
                       .masks = {{0xF800, 0x07E0, 0x001F}}, .pixels = PackRows(2, 2, 16, true, [](int, int) { return 0u; })};
    const TBitmap fields = LoadBytes(WriteBmp(plan));
    EXPECT_EQ(fields.FileBitCount(), 16);
    EXPECT_EQ(fields.Compression(), BI_BITFIELDS);
    EXPECT_TRUE(fields.TopDown());
    EXPECT_EQ(fields.Masks(), (std::array<std::uint32_t, 3>{0xF800, 0x07E0, 0x001F}));

    const BmpSpec rle{.width = 2, .height = 1, .bitCount = 4, .compression = BI_RLE4, .colorTable = ColorTable(3, EntryColor),
                      .colorsUsed = 3, .pixels = {2, 0x12, 0, 1}};
    const TBitmap runs = LoadBytes(WriteBmp(rle));
    EXPECT_EQ(runs.FileBitCount(), 4);
    EXPECT_EQ(runs.Compression(), BI_RLE4);
    EXPECT_FALSE(runs.TopDown());
    ASSERT_EQ(runs.ColorTable().size(), 3u);
    EXPECT_EQ(runs.ColorTable()[2], (TRGBQuad{EntryColor(2).b, EntryColor(2).g, EntryColor(2).r, 0}));
    EXPECT_EQ(runs.Masks(), (std::array<std::uint32_t, 3>{}));
}

TEST(BitmapReader, AnEmptyFileIsAnEmptyPicture)
{
    TBitmap bitmap = LoadBytes(Bmp24(2, 2, [](int, int) { return Rgb{1, 2, 3}; }));
    LoadBytes(bitmap, {});
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
}

// The colour entries the file does not give are counted only where a pixel
// reaches one: the pixels as stored or as run-length data put them, not the
// padding, nor the rows the file never reached; a table the pixels start
// inside of gives the entries in front of them, 3 or 4 bytes each.
TEST(BitmapReader, CountsThePixelsWhoseColourTheTableDoesNotGive)
{
    Bytes core(256 * 3 - 2 * 3, 0);
    core[0] = 1;
    core[1] = 2;
    core[2] = 7;
    core[3] = 1;
    const struct {
        const char* name;
        BmpSpec plan;
        int colours, missingColours, pixels;
    } cases[] = {
        {"24 bits, no table", {.width = 2, .height = 1, .pixels = Bytes(8, 0xEE)}, 0, 0, 0},
        {"8 bits, every entry", {.width = 2, .height = 1, .bitCount = 8, .colorTable = ColorTable(256, EntryColor),
                                 .pixels = {255, 0, 0, 0}}, 256, 0, 0},
        {"4 bits, 3 entries, two indexes past them, padding of 15s",
         {.width = 3, .height = 1, .bitCount = 4, .colorTable = ColorTable(3, EntryColor), .colorsUsed = 3,
          .pixels = {0x34, 0x1F, 0xFF, 0xFF}}, 16, 13, 2},
        {"1 bit, 1 entry, a row never reached",
         {.width = 3, .height = 2, .bitCount = 1, .colorTable = ColorTable(1, EntryColor), .colorsUsed = 1,
          .pixels = {0b0100'0000, 0xFF}}, 2, 1, 1},
        {"core header, pixels after 2 of 256 entries",
         {.width = 4, .height = 1, .bitCount = 8, .headerSize = 12, .colorTable = ColorTable(2, EntryColor),
          .pixels = core}, 256, 254, 2},
        {"RLE8, 4 entries, runs short and long along a line",
         {.width = 16, .height = 1, .bitCount = 8, .compression = BI_RLE8, .colorTable = ColorTable(4, EntryColor),
          .colorsUsed = 4, .pixels = {2, 5, 2, 1, 3, 6, 1, 2, 8, 9, 0, 1}}, 256, 252, 13},
        {"RLE4, 2 entries, a run reaching past them and the line",
         {.width = 3, .height = 1, .bitCount = 4, .compression = BI_RLE4, .colorTable = ColorTable(2, EntryColor),
          .colorsUsed = 2, .pixels = {5, 0x13, 0, 1}}, 16, 14, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BitmapShortfall shortfall = LoadBytes(WriteBmp(c.plan)).Shortfall();
        EXPECT_EQ(shortfall.colours, c.colours);
        EXPECT_EQ(shortfall.missingColours, c.missingColours);
        EXPECT_EQ(shortfall.pixelsPastColours, static_cast<std::uint64_t>(c.pixels));
        EXPECT_EQ(shortfall.Incomplete(), c.pixels > 0 || shortfall.missingRows > 0);
    }
}
