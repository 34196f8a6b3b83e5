// The one header reader of device-independent bitmaps, for files and for
// the bitmaps icons and metafiles embed: its two branches side by side, case
// by case, and then the same bitmap read through the three pictures that use
// it (a bitmap file, an icon's image, a metafile's StretchDIBits record),
// which show the same colours.

#include "imaging/bitmap/Bitmap.h"
#include "imaging/bitmap/DibHeader.h"
#include "imaging/icon/Icon.h"
#include "imaging/metafile/Metafile.h"
#include "imaging/metafile/MetafileRecordTypes.h"
#include "tests/imaging/bitmap/BitmapTestSupport.h"
#include "tests/support/MetafileWriter.h"
#include "tests/support/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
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
        // Icons and metafiles refused these before their reader was the files'.
        {"16 bits after an OS/2 core header", {.width = kSide, .height = kSide, .bitCount = 16, .headerSize = 12},
         [](int x, int y) { return std::uint32_t(y << 10 | x << 5 | ((x * y) & 31)); }},
        {"32 bits after an OS/2 core header", {.width = kSide, .height = kSide, .bitCount = 32, .headerSize = 12},
         [](int x, int y) { return std::uint32_t((y * kSide + x) * 2654435761u) & 0x00FFFFFF; }},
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

// --- The header reader's two branches ----------------------------------------

// What the reader makes of a header: accepted, or refused as cut short or
// as invalid, with the reason.
struct Outcome {
    enum Kind { Accepted, EndsEarly, Invalid } kind = Accepted;
    std::string reason;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
{
    static const char* const kinds[] = {"accepted", "ends early", "invalid"};
    return out << kinds[outcome.kind] << (outcome.reason.empty() ? "" : ": " + outcome.reason);
}

Outcome Accepted()
{
    return {};
}
Outcome EndsEarly(std::string reason)
{
    return {Outcome::EndsEarly, std::move(reason)};
}
Outcome Invalid(std::string reason)
{
    return {Outcome::Invalid, std::move(reason)};
}

// The embedded form is the bitmap without its file header, as a packed
// bitmap inside an icon or a metafile record is stored.
Bytes Embedded(const Bytes& file)
{
    return Bytes(file.begin() + 14, file.end());
}

Outcome Read(const Bytes& bytes, DibSource source, DibHeader* header = nullptr)
{
    try {
        const DibHeader read = ReadDibHeader(DibBytes(bytes), source);
        if (header)
            *header = read;
        return Accepted();
    } catch (const DibRefused& refused) {
        return {refused.kind == DibRefused::Kind::EndsEarly ? Outcome::EndsEarly : Outcome::Invalid, refused.reason};
    }
}

Bytes Bitmap(BmpSpec plan)
{
    if (plan.pixels.empty())
        plan.pixels = FilledRows(plan.width, plan.height, plan.bitCount, 0);
    return WriteBmp(plan);
}

// A 4-bit picture whose header declares colorsUsed entries and whose file
// holds `written` of them before its pixels.
Bytes DeclaringColours(std::uint32_t colorsUsed, int written)
{
    return Bitmap({.width = 2, .height = 2, .bitCount = 4,
                   .colorTable = ColorTable(written, [](int i) { return Rgb{std::uint8_t(i), 0, 0}; }),
                   .colorsUsed = colorsUsed});
}

} // namespace

TEST(DibPaths, TheHeaderReaderDiffersBetweenFilesAndEmbeddedBitmapsOnlyWhereNamed)
{
    Bytes rle8 = Bitmap({.width = 2, .height = 2, .bitCount = 8, .compression = BI_RLE8,
                         .colorTable = ColorTable(256, [](int) { return Rgb{}; }), .pixels = {0, 1}});
    Bytes cutTable = Bitmap({.width = 2, .height = 2, .bitCount = 3, .colorsUsed = 10});
    cutTable.resize(14 + 40 + 8); // two of the ten entries
    Bytes offsetInHeader = Bitmap({.width = 2, .height = 2, .pixelOffset = 30});
    Bytes cutHeader = Bitmap({.width = 2, .height = 2});
    cutHeader.resize(14 + 30);
    const struct {
        const char* name;
        Bytes file;
        Outcome asFile;
        Outcome embedded;
    } cases[] = {
        // The same in both.
        {"a plain 24-bit picture", Bitmap({.width = 2, .height = 2}), Accepted(), Accepted()},
        {"info header size 20", Bitmap({.width = 2, .height = 2, .headerSize = 20}),
         Invalid("info header size 20, neither 12 nor 40 or more"),
         Invalid("info header size 20, neither 12 nor 40 or more")},
        {"an info header cut short", cutHeader, EndsEarly("info header of 40 bytes, 30 of them there"),
         EndsEarly("info header of 40 bytes, 30 of them there")},
        {"width 0", Bitmap({.width = 0, .height = 2}), Invalid("width 0"), Invalid("width 0")},
        {"height 0", Bitmap({.width = 2, .height = 0}), Invalid("height 0"), Invalid("height 0")},
        {"bit count 3", Bitmap({.width = 2, .height = 2, .bitCount = 3}), Invalid("bit count 3 with BI_RGB"),
         Invalid("bit count 3 with BI_RGB")},
        {"compression 4", Bitmap({.width = 2, .height = 2, .compression = 4}), Invalid("compression 4"),
         Invalid("compression 4")},
        {"bit fields in a 44-byte header, which has no room for masks",
         Bitmap({.width = 2, .height = 2, .bitCount = 16, .compression = BI_BITFIELDS, .headerSize = 44}),
         Invalid("BI_BITFIELDS without masks in a 44-byte header"),
         Invalid("BI_BITFIELDS without masks in a 44-byte header")},
        {"16 bits after a core header", Bitmap({.width = 2, .height = 2, .bitCount = 16, .headerSize = 12}),
         Accepted(), Accepted()},
        {"a table of 20 entries for 4 bits, all there", DeclaringColours(20, 20), Accepted(), Accepted()},
        // Where they differ.
        {"planes 2", Bitmap({.width = 2, .height = 2, .planes = 2}), Invalid("planes 2, not 1"), Accepted()},
        {"run-length compression", rle8, Accepted(), Invalid("BI_RLE8 inside an icon or a metafile")},
        // Embedded, the 8 bytes of pixels after the 256 entries count as two more.
        {"a table of 300 entries of which 256 are there", DeclaringColours(300, 256), Accepted(),
         EndsEarly("colour table of 300 entries, 258 of them there")},
        {"a layout not defined, whose table ends early", cutTable,
         EndsEarly("colour table of 10 entries, 2 of them there"), Invalid("bit count 3 with BI_RGB")},
        {"the pixel array inside the header, which only a file places by offset", offsetInHeader,
         Invalid("pixel data offset 30 inside the header, which ends at 54"), Accepted()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.file, DibSource::File), c.asFile) << "as a file";
        EXPECT_EQ(Read(Embedded(c.file), DibSource::Embedded), c.embedded) << "embedded";
    }
}

// Both keep the first 256 entries as stored, reserved byte and all.
TEST(DibPaths, BothKeepTheColourTableAsTheFileHasIt)
{
    Bytes file = DeclaringColours(300, 300);
    file[14 + 40 + 3] = 0x7F; // entry 0's reserved byte
    for (const DibSource source : {DibSource::File, DibSource::Embedded}) {
        DibHeader header;
        ASSERT_EQ(Read(source == DibSource::File ? file : Embedded(file), source, &header), Accepted());
        EXPECT_EQ(header.colorCount, 256);
        EXPECT_EQ(header.colorTable[0].reserved, 0x7F);
        EXPECT_EQ(header.colorTable[255].red, 255);
        EXPECT_EQ(header.tableEnd, (source == DibSource::File ? 14u : 0u) + 40 + 300 * 4)
            << "an embedded bitmap's pixels follow the whole declared table";
    }
}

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
