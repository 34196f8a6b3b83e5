/*
 * Tests icon loading, the choice of entry and the preview drawing. Each test builds an icon file
 * in memory with WriteIcon or IconOf, loads it through a temporary file, draws it into a
 * RecordingCanvas over a 113 x 113 rectangle, and checks the colours the canvas recorded at chosen
 * points. The cases cover each entry format, transparency and partial alpha, resampling to 32 x
 * 32, which entry is picked, files that are refused with their message while the icon loaded
 * before is kept, and a PNG entry that fails only when first drawn.
 */
#include "imaging/icon/Icon.h"

#include "runtime/Exception.h"
#include "tests/support/IconWriter.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace ruvelt;
using namespace ruvelt::test;

namespace {

// Larger than the 32 x 32 preview, so points at 32 and beyond show whether anything is drawn
// outside it.
constexpr TRect kPreview{0, 0, 113, 113};
constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 160, 0}, kBlack{0, 0, 0}, kWhite{255, 255, 255};

Rgba Opaque(Rgb c) { return {c.r, c.g, c.b, 255}; }

void Load(TIcon& icon, const Bytes& file)
{
    TempDir dir;
    icon.LoadFromFile(dir.Write("picture.ico", file));
}

// Left half red, right half blue, the top-left 8 x 8 transparent.
Rgba Halves(int x, int y)
{
    if (x < 8 && y < 8)
        return {0, 0, 0, 0};
    return Opaque(x < 16 ? kRed : kBlue);
}

// For depths of 8 bits or fewer the palette is black, then the colour, so index 1 carries the
// colour; every pixel is the colour, fully opaque.
IconImageSpec Filled(int size, int bitCount, Rgb colour, bool png = false)
{
    IconImageSpec plan;
    plan.png = png;
    plan.width = plan.height = size;
    plan.bitCount = bitCount;
    if (bitCount <= 8)
        plan.palette = {kBlack, colour};
    plan.pixel = [colour](int, int) { return Opaque(colour); };
    return plan;
}

// An icon whose only entry is the given bytes.
Bytes IconOf(const Bytes& image)
{
    Bytes out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);
    // Width 32, height 32, colour count 0 and the reserved byte, followed by the planes and the
    // bit count.
    out.insert(out.end(), {32, 32, 0, 0});
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<std::uint32_t>(image.size()));
    // The image starts at 22: the 6-byte header plus one 16-byte directory entry.
    Put32(out, 22);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

} // namespace

// Every form an entry comes in shows the same picture: colours from its
// table or its pixels, mask and alpha 0 showing the window colour, nothing
// drawn beyond 32 x 32.
TEST(IconPreview, EveryEntryFormShowsItsColoursAndTransparentPixels)
{
    // alphaChannel false on a 32-bit entry leaves the mask as the only source of transparency.
    struct Case {
        const char* name;
        int bitCount;
        bool png;
        bool alphaChannel;
    } cases[] = {
        {"1-bit", 1, false, true},        {"4-bit", 4, false, true},  {"8-bit", 8, false, true},
        {"24-bit", 24, false, true},      {"32-bit alpha", 32, false, true},
        {"32-bit, mask only", 32, false, false}, {"PNG", 32, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IconImageSpec plan;
        plan.png = c.png;
        plan.bitCount = c.bitCount;
        plan.alphaChannel = c.alphaChannel;
        // A 1-bit palette has only two entries, so red and blue take indexes 0 and 1; the deeper
        // ones keep black at 0 and put red and blue at 1 and 2.
        if (c.bitCount <= 8)
            plan.palette = c.bitCount == 1 ? std::vector<Rgb>{kRed, kBlue} : std::vector<Rgb>{kBlack, kRed, kBlue};
        plan.pixel = Halves;
        TIcon icon;
        Load(icon, WriteIcon({plan}));
        RecordingCanvas canvas;
        icon.Draw(canvas, kPreview);

        ASSERT_EQ(canvas.images.size(), 1u);
        // Every form, paletted ones included, is expected to reach the canvas as a single image
        // with alpha.
        EXPECT_TRUE(canvas.images[0].image.hasAlpha);
        // (2, 2) and (7, 7) lie inside the transparent 8 x 8 corner; (8, 2) is the first column to
        // its right.
        EXPECT_EQ(canvas.At(2, 2), canvas.background);
        EXPECT_EQ(canvas.At(7, 7), canvas.background);
        EXPECT_EQ(canvas.At(8, 2), kRed);
        EXPECT_EQ(canvas.At(15, 31), kRed);
        EXPECT_EQ(canvas.At(16, 0), kBlue);
        EXPECT_EQ(canvas.At(31, 31), kBlue);
        // Column 32 and row 32 lie just outside the drawn 32 x 32.
        EXPECT_EQ(canvas.At(32, 10), canvas.background);
        EXPECT_EQ(canvas.At(10, 32), canvas.background);
        EXPECT_EQ(canvas.At(112, 112), canvas.background);
    }
}

TEST(IconPreview, PartialAlphaBlendsWithTheWindowColour)
{
    for (const bool png : {false, true}) {
        IconImageSpec plan;
        plan.png = png;
        plan.pixel = [](int, int) { return Rgba{255, 255, 255, 128}; };
        TIcon icon;
        Load(icon, WriteIcon({plan}));
        // Black window colour: white at alpha 128 over black gives 255 x 128 / 255 = 128 in each
        // channel.
        RecordingCanvas canvas(113, 113, kBlack);
        icon.Draw(canvas, kPreview);
        EXPECT_EQ(canvas.At(5, 5), (Rgb{128, 128, 128})) << (png ? "PNG" : "bitmap");
    }
}

TEST(IconPreview, IsDrawnAt32x32AtTheTopLeftCornerOfDestWhateverItsSize)
{
    TIcon icon;
    Load(icon, WriteIcon({Filled(32, 24, kRed)}));
    EXPECT_EQ(icon.Width(), 32);
    EXPECT_EQ(icon.Height(), 32);
    RecordingCanvas canvas;
    icon.Draw(canvas, {5, 7, 118, 120});
    ASSERT_EQ(canvas.images.size(), 1u);
    // Only the top-left corner of dest is used: 5 + 32 = 37 and 7 + 32 = 39, whatever dest's own
    // size.
    EXPECT_EQ(canvas.images[0].dest, (TRectF{5, 7, 37, 39}));
    EXPECT_EQ(canvas.images[0].image.width, 32);
    EXPECT_EQ(canvas.images[0].image.height, 32);
    EXPECT_EQ(canvas.At(5, 7), kRed);
    // (4, 7) is one pixel left of the image and (37, 20) one past its right edge.
    EXPECT_EQ(canvas.At(4, 7), canvas.background);
    EXPECT_EQ(canvas.At(37, 20), canvas.background);
}

TEST(IconPreview, AnEmptyIconDrawsNothing)
{
    TIcon icon;
    RecordingCanvas canvas;
    icon.Draw(canvas, kPreview);
    EXPECT_EQ(canvas.Calls(), 0u);
    EXPECT_EQ(icon.Width(), 0);
}

// A 16 x 16 entry doubles each pixel; a 64 x 64 one averages each 2 x 2.
TEST(IconPreview, AnEntryOfAnotherSizeIsResampledTo32x32)
{
    IconImageSpec small = Filled(16, 24, kBlack);
    small.pixel = [](int x, int y) { return Opaque((x + y) % 2 ? kWhite : kBlack); };
    TIcon icon;
    Load(icon, WriteIcon({small}));
    RecordingCanvas canvas;
    icon.Draw(canvas, kPreview);
    // Each preview pixel (x, y) comes from (x / 2, y / 2) of the checkerboard; for example (3, 0)
    // comes from (1, 0), which is white.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(canvas.At(x, y), ((x / 2 + y / 2) % 2 ? kWhite : kBlack)) << x << "," << y;

    for (const bool png : {false, true}) {
        // Columns alternate black and white, so each 2 x 2 block averages (0 + 255 + 0 + 255) / 4
        // = 127.5, which is expected to come out as 128.
        IconImageSpec large = Filled(64, 32, kBlack, png);
        large.pixel = [](int x, int) { return Opaque(x % 2 ? kWhite : kBlack); };
        TIcon big;
        Load(big, WriteIcon({large}));
        RecordingCanvas out;
        big.Draw(out, kPreview);
        EXPECT_EQ(out.At(0, 0), (Rgb{128, 128, 128})) << (png ? "PNG" : "bitmap");
        EXPECT_EQ(out.At(31, 31), (Rgb{128, 128, 128})) << (png ? "PNG" : "bitmap");
    }
}

// Windows' pick on a true-colour display: the size closest to 32 x 32, then
// the deepest colour, then the larger image, then the first.
TEST(IconPick, ClosestSizeThenDeepestColourThenLarger)
{
    struct Case {
        const char* name;
        std::vector<IconImageSpec> entries;
        Rgb shown;
    } cases[] = {
        {"size before depth", {Filled(16, 32, kGreen), Filled(32, 4, kRed), Filled(48, 32, kBlue)}, kRed},
        {"deepest at one size", {Filled(32, 4, kRed), Filled(32, 32, kBlue), Filled(32, 8, kGreen)}, kBlue},
        {"24 bits over 8", {Filled(32, 8, kGreen), Filled(32, 24, kRed)}, kRed},
        {"equally near: the larger", {Filled(16, 32, kGreen), Filled(48, 32, kBlue)}, kBlue},
        {"PNG counts as 32 bits", {Filled(32, 8, kGreen), Filled(32, 32, kBlue, true)}, kBlue},
        {"a large PNG loses to a near bitmap", {Filled(256, 32, kBlue, true), Filled(24, 8, kRed)}, kRed},
        {"the first of equals", {Filled(32, 24, kRed), Filled(32, 24, kGreen)}, kRed},
    };
    for (const Case& c : cases) {
        TIcon icon;
        Load(icon, WriteIcon(c.entries));
        RecordingCanvas canvas;
        icon.Draw(canvas, kPreview);
        EXPECT_EQ(canvas.At(16, 16), c.shown) << c.name;
    }
}

TEST(IconLoad, RefusesWhatIsNoIconWithItsMessage)
{
    // A red 32 x 32 icon, loaded into each icon before the bad file, so the check at the end of
    // the loop shows that it was kept.
    const Bytes good = WriteIcon({Filled(32, 8, kRed)});
    const std::string invalid = "Icon image is not valid";
    // The type field is at offset 2 of the header and the entry count at offset 4.
    auto withType = [&](std::uint32_t type) { Bytes b = good; Set16(b, 2, type); return b; };
    auto withCount = [&](std::uint32_t count) { Bytes b = good; Set16(b, 4, count); return b; };
    auto withEntryField = [&](std::size_t field, std::uint32_t value) {
        Bytes b = good;
        Set32(b, IconEntryAt(0) + field, value);
        return b;
    };
    // The bitmap header's height counts colour and mask rows together.
    auto withDibSize = [&](std::uint32_t width, std::uint32_t height) {
        Bytes b = good;
        // Offsets are counted from 22, the start of the single entry's bitmap header: the width is
        // at +4 and the height at +8.
        Set32(b, 22 + 4, width);
        Set32(b, 22 + 8, height * 2);
        return b;
    };
    Bytes twoBitDib = good;
    // Bit count field at +14 set to 2.
    Set16(twoBitDib, 22 + 14, 2);
    Bytes png = WritePng(32, 32, [](int, int) { return Rgba{}; });
    Bytes hugePng = png;
    SetPngSize(hugePng, 65535, 65535);
    Bytes damagedPngHeader = png;
    damagedPngHeader[18] ^= 0x40; // the IHDR no longer matches its CRC

    // Only a file cut short or empty gives "Stream read error"; every other case expects the
    // invalid-image message.
    struct Case {
        const char* name;
        Bytes file;
        std::string message;
    } cases[] = {
        {"five bytes", Bytes(good.begin(), good.begin() + 5), "Stream read error"},
        {"empty", {}, "Stream read error"},
        {"type 2", withType(2), invalid},
        {"no entry", withCount(0), invalid},
        {"directory past the end", withCount(40), invalid},
        {"entry offset past the end", withEntryField(kIconEntryOffset, static_cast<std::uint32_t>(good.size())), invalid},
        {"entry size past the end", withEntryField(kIconEntrySize, static_cast<std::uint32_t>(good.size())), invalid},
        {"entry offset near 4 GiB", withEntryField(kIconEntryOffset, 0xFFFFFFF0), invalid},
        {"bitmap of 65535 x 65535", withDibSize(65535, 65535), invalid},
        {"bitmap of 2 bits per pixel", twoBitDib, invalid},
        {"PNG of 65535 x 65535", IconOf(hugePng), invalid},
        {"PNG with a damaged header", IconOf(damagedPngHeader), invalid},
    };
    for (const Case& c : cases) {
        TIcon icon;
        Load(icon, good);
        // Either exception type is accepted, but a file that loads without one is a failure.
        try {
            Load(icon, c.file);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.name;
            // An EReadError is allowed only in the cases that expect the stream message.
            EXPECT_EQ(c.message, "Stream read error") << c.name;
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), c.message) << c.name;
        }
        // The icon held before stays.
        RecordingCanvas canvas;
        icon.Draw(canvas, kPreview);
        EXPECT_EQ(canvas.At(16, 16), kRed) << c.name;
    }
}

TEST(IconLoad, TypeZeroAndAMissingMaskAreAccepted)
{
    // The second argument 0 writes the header type these cases call type zero.
    Bytes typeZero = WriteIcon({Filled(32, 24, kRed)}, 0);
    TIcon icon;
    EXPECT_NO_THROW(Load(icon, typeZero));

    // A 32-bit entry with alpha needs no mask: cut it off.
    IconImageSpec plan = Filled(32, 32, kBlue);
    Bytes noMask = WriteIcon({plan});
    // 32 one-bit pixels per row make 4 bytes, already a multiple of 4, over 32 rows.
    const std::size_t maskBytes = 4 * 32;
    noMask.resize(noMask.size() - maskBytes);
    // The entry's size is shrunk to the new file length minus the 22 bytes in front of the image;
    // left as it was, it would reach past the end, which is refused as above.
    Set32(noMask, IconEntryAt(0) + kIconEntrySize, static_cast<std::uint32_t>(noMask.size() - 22));
    Load(icon, noMask);
    RecordingCanvas canvas;
    icon.Draw(canvas, kPreview);
    EXPECT_EQ(canvas.At(31, 31), kBlue);
}

// The PNG entry is decoded at the first draw: a failure then is shown once,
// and the icon draws nothing after.
TEST(IconPreview, APngEntryThatFailsToDecodeThrowsOnceThenDrawsNothing)
{
    Bytes png = WritePng(32, 32, [](int x, int) { return Rgba{std::uint8_t(x * 8), 0, 0, 255}; });
    png[png.size() - 20] ^= 0xFF; // inside the image data, whose CRC no longer matches
    TIcon icon;
    Load(icon, IconOf(png));
    RecordingCanvas first;
    // Only the first draw throws; the second neither throws nor makes any canvas call.
    EXPECT_THROW(icon.Draw(first, kPreview), EInvalidGraphic);
    RecordingCanvas second;
    EXPECT_NO_THROW(icon.Draw(second, kPreview));
    EXPECT_EQ(second.Calls(), 0u);
}

// A big entry is read where it lies, only at the samples the 32 x 32
// picture needs.
TEST(IconPreview, ALargeBitmapEntryIsShownShrunk)
{
    // 2048 pixels wide and 1 high: the left half is black and the right half white, so the
    // preview's left column and right column fall on different halves.
    IconImageSpec plan = Filled(2048, 1, kBlack);
    plan.palette = {kBlack, kWhite};
    plan.pixel = [](int x, int) { return Opaque(x < 1024 ? kBlack : kWhite); };
    TIcon icon;
    Load(icon, WriteIcon({plan}));
    RecordingCanvas canvas;
    icon.Draw(canvas, kPreview);
    EXPECT_EQ(canvas.At(0, 0), kBlack);
    EXPECT_EQ(canvas.At(31, 31), kWhite);
}
