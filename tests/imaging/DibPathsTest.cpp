// The same device-independent bitmap read by its three readers: as a bitmap
// file, as an icon's image and as a metafile's StretchDIBits record. All
// three decode it by one set of rules, so they show the same colours.

#include "imaging/bitmap/Bitmap.h"
#include "imaging/icon/Icon.h"
#include "imaging/metafile/Metafile.h"
#include "imaging/metafile/MetafileRecordTypes.h"
#include "tests/imaging/bitmap/BitmapTestSupport.h"
#include "tests/support/MetafileWriter.h"
#include "tests/support/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace ruvelt;
using namespace ruvelt::test;

namespace {

constexpr int kSide = 32; // an icon is drawn at 32 x 32, pixel for pixel

struct Layout {
    const char* name;
    BmpSpec header; // kSide x kSide, bottom-up, its pixels left out
    std::function<std::uint32_t(int x, int y)> value; // the stored value of pixel (x, y)
};

std::vector<Rgb> Ramp256()
{
    return ColorTable(256, [](int i) { return Rgb{std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)}; });
}

std::vector<Layout> Layouts()
{
    return {
        // Every 5-bit value in each channel: x in red, y in green, both in blue.
        {"16 bits, 5-5-5", {.width = kSide, .height = kSide, .bitCount = 16},
         [](int x, int y) { return std::uint32_t(x << 10 | y << 5 | ((x + y) & 31)); }},
        {"16 bits, 5-6-5 bit fields",
         {.width = kSide, .height = kSide, .bitCount = 16, .compression = BI_BITFIELDS, .masks = {{0xF800, 0x07E0, 0x001F}}},
         [](int x, int y) { return std::uint32_t(x << 11 | ((x + 2 * y) & 63) << 5 | y); }},
        // Red's mask has a hole at bit 12, green's is 3 bits wide, blue's 7.
        {"16 bits, masks with holes and odd widths",
         {.width = kSide, .height = kSide, .bitCount = 16, .compression = BI_BITFIELDS, .masks = {{0xEC00, 0x0380, 0x007F}}},
         [](int x, int y) { return std::uint32_t((y * kSide + x) * 2654435761u >> 16); }},
        {"32 bits, 10-10-10 bit fields",
         {.width = kSide, .height = kSide, .bitCount = 32, .compression = BI_BITFIELDS,
          .masks = {{0x3FF00000, 0x000FFC00, 0x000003FF}}},
         [](int x, int y) { return std::uint32_t((y * kSide + x) * 2654435761u) & 0x3FFFFFFF; }},
        {"8 bits, colour table", {.width = kSide, .height = kSide, .bitCount = 8, .colorTable = Ramp256()},
         [](int x, int y) { return std::uint32_t(y * 8 + x) & 0xFF; }},
    };
}

Bytes Rows(const Layout& layout)
{
    return PackRows(kSide, kSide, layout.header.bitCount, false, layout.value);
}

Picture ThroughTheBitmapReader(const Layout& layout)
{
    BmpSpec plan = layout.header;
    plan.pixels = Rows(layout);
    return PixelsOf(LoadBytes(WriteBmp(plan)));
}

Picture Drawn(const RecordingCanvas& canvas)
{
    Picture rows(kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            rows[static_cast<std::size_t>(y)].push_back(canvas.At(x, y));
    return rows;
}

// One image whose header counts the colour rows and the mask rows together;
// the mask is all 0: every pixel opaque.
Picture ThroughTheIcon(const Layout& layout)
{
    BmpSpec plan = layout.header;
    plan.height = 2 * kSide;
    plan.pixels = Rows(layout);
    const Bytes mask = PackRows(kSide, kSide, 1, false, [](int, int) { return 0u; });
    plan.pixels.insert(plan.pixels.end(), mask.begin(), mask.end());
    const Bytes image = PackedDib(plan);

    Bytes file;
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, 1);
    file.insert(file.end(), {std::uint8_t(kSide), std::uint8_t(kSide), 0, 0});
    Put16(file, 1);
    Put16(file, static_cast<std::uint32_t>(layout.header.bitCount));
    Put32(file, static_cast<std::uint32_t>(image.size()));
    Put32(file, 6 + 16);
    file.insert(file.end(), image.begin(), image.end());

    TempDir dir;
    TIcon icon;
    icon.LoadFromFile(dir.Write("picture.ico", file));
    RecordingCanvas canvas;
    icon.Draw(canvas, {0, 0, 113, 113});
    return Drawn(canvas);
}

// StretchDIBits of the whole bitmap onto 32 x 32 pixels of a metafile
// whose frame is drawn one reference pixel to one pixel.
Picture ThroughTheMetafile(const Layout& layout)
{
    const Bytes bits = Rows(layout);
    const Bytes header = PackedDib(layout.header);

    Bytes record(16, 0); // the bounds
    for (const int v : {0, 0, 0, 0, kSide, kSide}) // destination and source corners, source size
        Put32(record, static_cast<std::uint32_t>(v));
    Put32(record, 80);
    Put32(record, static_cast<std::uint32_t>(header.size()));
    Put32(record, static_cast<std::uint32_t>(80 + header.size()));
    Put32(record, static_cast<std::uint32_t>(bits.size()));
    Put32(record, 0);          // colours as they stand
    Put32(record, 0x00CC0020); // copy the source
    Put32(record, kSide);      // destination size
    Put32(record, kSide);
    record.insert(record.end(), header.begin(), header.end());
    record.insert(record.end(), bits.begin(), bits.end());

    TempDir dir;
    TMetafile metafile;
    metafile.LoadFromFile(dir.Write("picture.emf", EmfWriter().RecordBytes(EMR_STRETCHDIBITS, record).Finish()));
    RecordingCanvas canvas;
    metafile.Draw(canvas, {0, 0, 96, 96});
    return Drawn(canvas);
}

// "" when both show the same picture, else the first pixel where they differ.
std::string FirstDifference(const Picture& shown, const Picture& expected)
{
    if (shown.size() != expected.size())
        return std::to_string(shown.size()) + " rows, not " + std::to_string(expected.size());
    for (std::size_t y = 0; y < shown.size(); ++y)
        for (std::size_t x = 0; x < shown[y].size() && x < expected[y].size(); ++x)
            if (shown[y][x] != expected[y][x])
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + ToString(shown[y][x]) +
                       ", not " + ToString(expected[y][x]);
    return "";
}

} // namespace

TEST(DibPaths, TheBitmapTheIconAndTheMetafileShowTheSameColoursForTheSamePixels)
{
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        const Picture bitmap = ThroughTheBitmapReader(layout);
        EXPECT_EQ(FirstDifference(ThroughTheIcon(layout), bitmap), "") << "the icon";
        EXPECT_EQ(FirstDifference(ThroughTheMetafile(layout), bitmap), "") << "the metafile";
    }
}

// Five bits widen by repeating them (v << 3 | v >> 2), so 30 becomes 247
// and 31 becomes 255 in every path; scaling by 255 / 31 would give 246.
TEST(DibPaths, FiveBitChannelsWidenByRepeatingTheirBits)
{
    const Layout layout = Layouts()[0];
    const Rgb expected{247, 8, 255}; // red 30, green 1, blue 31
    ASSERT_EQ(layout.value(30, 1), std::uint32_t(30 << 10 | 1 << 5 | 31));
    EXPECT_EQ(ThroughTheBitmapReader(layout)[1][30], expected);
    EXPECT_EQ(ThroughTheIcon(layout)[1][30], expected);
    EXPECT_EQ(ThroughTheMetafile(layout)[1][30], expected);
}
