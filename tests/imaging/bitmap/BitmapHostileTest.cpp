// Files made to hurt the reader: sizes that overflow, counts that would be
// huge allocations, run-length data that walks off the picture, masks that
// could loop or overrun a table. None may crash, write outside the store or
// allocate more than the picture needs.

#include "imaging/bitmap/Bitmap.h"

#include "runtime/Exception.h"
#include "tests/imaging/bitmap/BitmapTestSupport.h"
#include "tests/support/Process.h"
#include "tests/support/Sanitizer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

// A picture whose store does not fit in memory must end in "Bitmap image is
// not valid", which needs calloc to return null under AddressSanitizer too. AddressSanitizer
// also marks every byte of a freed block, which for the pictures of
// gigabytes below costs seconds and gigabytes of shadow memory each: there
// they fail as stores that cannot be made instead, after the same size
// arithmetic.
#if RUVELT_ADDRESS_SANITIZER
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}
#endif

using namespace ruvelt;
using namespace ruvelt::test;

namespace {

constexpr Rgb kBlack{0, 0, 0};

Rgb Color(int i)
{
    return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i ^ 0x5A)};
}

const std::vector<Rgb> kTable = ColorTable(4, Color);

// The picture as colour-table indexes, top row first, -1 for black.
Picture Expect(const std::vector<std::vector<int>>& indexes)
{
    Picture rows;
    for (const auto& line : indexes) {
        rows.emplace_back();
        for (int i : line)
            rows.back().push_back(i < 0 ? kBlack : Color(i));
    }
    return rows;
}

} // namespace

// A file of a few dozen bytes may claim gigabytes of pixels. It loads as a
// short file does, its store untouched but for the bytes the file has, or,
// where memory cannot be had, fails as a store the system cannot make:
// "Bitmap image is not valid". Sizes that wrap in
// 32 bits (32768 x 32768 x 4 bytes is 2^32, 65536 x 65536 x 3 bytes is
// 3 x 2^32) must not become small stores.
TEST(BitmapHostile, HugeClaimsInTinyFilesCostNoMemory)
{
    struct Case {
        int width, height, bitCount;
        std::size_t stride;
    } cases[] = {
        {32768, 32768, 32, 32768 * 4},
        {65535, 65535, 32, 65535 * 4},
        {65536, 65536, 24, 65536 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " + std::to_string(c.bitCount));
        const Bytes file = WriteBmp({.width = c.width, .height = c.height, .bitCount = c.bitCount, .pixels = {10, 20, 30, 40, 50, 60}});
        ASSERT_LE(file.size(), 60u);

        const long before = ResidentKiB();
        TBitmap bitmap;
        try {
            LoadBytes(bitmap, file);
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), "Bitmap image is not valid");
            EXPECT_TRUE(bitmap.Empty());
            continue;
        }
        EXPECT_LT(ResidentKiB() - before, 64 * 1024) << "the load touched the store";
        EXPECT_EQ(bitmap.Width(), c.width);
        EXPECT_EQ(bitmap.Height(), c.height);
        EXPECT_EQ(bitmap.Stride(), c.stride);
        const std::vector<Rgb> bottom = RowOf(bitmap, c.height - 1);
        EXPECT_EQ(bottom[0], (Rgb{30, 20, 10}));
        EXPECT_EQ(bottom[1], (c.bitCount == 24 ? Rgb{60, 50, 40} : Rgb{0, 60, 50}));
        EXPECT_EQ(bottom[2], kBlack);
        const std::vector<Rgb> top = RowOf(bitmap, 0);
        EXPECT_EQ(std::count(top.begin(), top.end(), kBlack), c.width);
    }
}

// The colours-used field is never an allocation: the table is cut to 256
// entries and the pixels are found by their offset.
TEST(BitmapHostile, ColorsUsedAbove256AreCutTo256)
{
    for (std::uint32_t colorsUsed : {257u, 300u, 400000000u}) {
        SCOPED_TRACE(colorsUsed);
        BmpSpec plan{.width = 3, .height = 1, .bitCount = 8, .colorTable = ColorTable(256, Color), .colorsUsed = colorsUsed,
                     .pixels = {0, 128, 255, 0}};
        plan.colorTable.resize(std::min<std::uint32_t>(colorsUsed, 300), Rgb{1, 1, 1});
        const TBitmap bitmap = LoadBytes(WriteBmp(plan));
        EXPECT_EQ(bitmap.ColorTable().size(), 256u);
        EXPECT_EQ(RowOf(bitmap, 0), (std::vector<Rgb>{Color(0), Color(128), Color(255)}));
    }
}

// An offset into the colour table reads the pixels from there (the bytes of
// the table's later entries), never as a skip backwards; one past the end of
// the file leaves every pixel zero.
TEST(BitmapHostile, PixelOffsetIsTakenAsAnAbsolutePosition)
{
    const BmpSpec inside{.width = 4, .height = 1, .bitCount = 8, .colorTable = ColorTable(256, Color),
                         .pixelOffset = 14 + 40 + 4 * 200};
    const Bytes file = WriteBmp(inside);
    const std::size_t at = *inside.pixelOffset;
    const std::vector<Rgb> expected = {Color(file[at]), Color(file[at + 1]), Color(file[at + 2]), Color(file[at + 3])};
    EXPECT_EQ(RowOf(LoadBytes(file), 0), expected);

    const TBitmap bitmap = LoadBytes(WriteBmp({.width = 2, .height = 2, .pixelOffset = 10000, .pixels = Bytes(16, 0x77)}));
    EXPECT_EQ(PixelsOf(bitmap), (Picture{{kBlack, kBlack}, {kBlack, kBlack}}));
}

// The image-size field caps the read; it is never trusted as a count.
TEST(BitmapHostile, ImageSizeFieldOnlyCapsTheRead)
{
    const auto pixel = [](int x, int y) { return Rgb{std::uint8_t(x + 1), std::uint8_t(y + 1), 9}; };
    const Picture full = {{pixel(0, 0), pixel(1, 0)}, {pixel(0, 1), pixel(1, 1)}};
    BmpSpec plan{.width = 2, .height = 2, .imageSize = 0xFFFFFFFF, .pixels = PackRows(2, 2, 24, false, [&](int x, int y) {
                     const Rgb c = pixel(x, y);
                     return std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
                 })};
    EXPECT_EQ(PixelsOf(LoadBytes(WriteBmp(plan))), full);

    plan.imageSize = 8; // one row: the bottom one
    EXPECT_EQ(PixelsOf(LoadBytes(WriteBmp(plan))), (Picture{{kBlack, kBlack}, full[1]}));
}

// Run-length data that moves the position outside the picture is clipped at
// its edges; nothing wraps to the next line and nothing is written outside
// the store. Only data that ends with the picture not yet full leaves rows
// missing; what falls outside the picture, or a skip, does not.
TEST(BitmapHostile, RunLengthOutsideThePictureIsClipped)
{
    struct Case {
        const char* name;
        int width, height;
        Bytes runs;
        std::vector<std::vector<int>> picture;
        int missingRows = 0;
    } cases[] = {
        {"delta past the top", 4, 2, {1, 1, 0, 2, 255, 255, 4, 2, 0, 0, 4, 3},
         {{-1, -1, -1, -1}, {1, -1, -1, -1}}},
        {"delta past the right edge", 3, 2, {0, 2, 200, 0, 2, 1, 0, 0, 3, 2}, {{2, 2, 2}, {-1, -1, -1}}},
        {"run longer than the line", 3, 2, {255, 1, 0, 0, 3, 2}, {{2, 2, 2}, {1, 1, 1}}},
        {"lines without end of line", 3, 2, {2, 1, 2, 2, 1, 3, 0, 0, 3, 3}, {{3, 3, 3}, {1, 1, 2}}},
        {"absolute run past the edge and the data", 2, 1, {0, 200, 1, 2, 3}, {{1, 2}}},
        {"end of line past the top", 2, 1, {2, 1, 0, 0, 0, 0, 2, 2}, {{1, 1}}},
        {"delta cut short", 2, 1, {1, 3, 0, 2, 1}, {{3, -1}}, 1},
        {"data ending after one byte", 2, 1, {2}, {{-1, -1}}, 1},
        {"data ending in the second of three lines", 2, 3, {2, 1, 0, 0, 1, 2}, {{-1, -1}, {2, -1}, {1, 1}}, 2},
        // Compressed data can be longer than the decoded store: 40 bytes of
        // deltas for a picture of 4 bytes a row.
        {"data longer than the store",
         4, 1, {0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0,
                0, 2, 0, 0, 0, 2, 0, 0, 4, 1},
         {{1, 1, 1, 1}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BmpSpec plan{.width = c.width, .height = c.height, .bitCount = 8, .compression = BI_RLE8,
                           .colorTable = kTable, .colorsUsed = 4, .pixels = c.runs};
        const TBitmap bitmap = LoadBytes(WriteBmp(plan));
        EXPECT_EQ(PixelsOf(bitmap), Expect(c.picture));
        EXPECT_EQ(bitmap.Shortfall().missingRows, c.missingRows);
        EXPECT_EQ(bitmap.Shortfall().rows, c.height);
    }

    const BmpSpec rle4{.width = 4, .height = 2, .bitCount = 4, .compression = BI_RLE4, .colorTable = kTable, .colorsUsed = 4,
                       .pixels = {0, 2, 200, 0, 2, 0x11, 0, 0, 4, 0x23, 0, 9, 0x12, 0x31, 0x23, 0x12, 0x31}};
    EXPECT_EQ(PixelsOf(LoadBytes(WriteBmp(rle4))), Expect({{2, 3, 2, 3}, {-1, -1, -1, -1}}));

    // An image size beyond the end of the file reads what the file has.
    const BmpSpec longer{.width = 2, .height = 1, .bitCount = 8, .compression = BI_RLE8, .colorTable = kTable, .colorsUsed = 4,
                         .imageSize = 1u << 30, .pixels = {2, 1, 0, 1}};
    EXPECT_EQ(PixelsOf(LoadBytes(WriteBmp(longer))), Expect({{1, 1}}));
}

// Masks are split into shift and width once; an empty mask gives 0, a wide
// one keeps its top 8 bits, bits that a 16-bit pixel does not have read as 0,
// and holes in a mask read as zero bits.
TEST(BitmapHostile, OddMasksNeitherLoopNorOverrun)
{
    struct Case {
        const char* name;
        int bitCount;
        std::array<std::uint32_t, 3> masks;
        std::uint32_t value;
        Rgb expected;
    } cases[] = {
        {"empty red mask", 16, {0, 0x07E0, 0x001F}, 0xFFFF, {0, 255, 255}},
        {"all masks empty", 32, {0, 0, 0}, 0xFFFFFFFF, {0, 0, 0}},
        {"16-bit wide red", 16, {0xFFFF, 0, 0}, 0xABCD, {0xAB, 0, 0}},
        {"red above a 16-bit pixel", 16, {0xFFFF0000, 0xFF00, 0x00FF}, 0x1234, {0, 0x12, 0x34}},
        {"32-bit wide red, 1-bit blue", 32, {0xFFFFFFFF, 0, 1}, 0x80000001, {0x80, 0, 255}},
        {"top bit only", 32, {0x80000000, 0x40000000, 0x20000000}, 0xA0000000, {255, 0, 255}},
        {"mask with holes", 16, {0xF0F0, 0, 0}, 0xFFFF, {0xF0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BmpSpec plan{.bitCount = c.bitCount, .compression = BI_BITFIELDS, .masks = c.masks,
                           .pixels = PackRows(1, 1, c.bitCount, false, [&](int, int) { return c.value; })};
        EXPECT_EQ(RowOf(LoadBytes(WriteBmp(plan)), 0), std::vector<Rgb>{c.expected});
    }
}
