/*
 * Tests TJPEGImage and the decoder beneath it against libjpeg and djpeg. Each case builds a JPEG
 * with WriteJpeg, loads it through a temporary file, then draws it into a RecordingCanvas at the
 * 113 x 113 preview and inspects the recorded pixels or calls. Loading only reads the header, so
 * width and height are known at once while decoding waits for the first Draw. A failure found
 * while decoding is thrown from that first Draw; every later Draw of the same image records
 * nothing, so tests that break decoding draw more than once.
 */
#include "imaging/jpeg/JPEGImage.h"

#include "imaging/jpeg/JpegDecoder.h"
#include "imaging/picture/Picture.h"
#include "runtime/Exception.h"
#include "tests/support/JpegWriter.h"
#include "tests/support/Oracles.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <jerror.h>
#include <jpeglib.h>

using namespace ruvelt;
using namespace ruvelt::test;

namespace {

// The destination square of every Draw here; the decoder test also passes 113, 113 as the size to
// cover, and 904 is eight times 113.
constexpr TRect kPreview{0, 0, 113, 113};

// Writes the bytes as picture.jpg and loads them; the TempDir object ends with this call, so the
// Draw calls that follow rely only on what LoadFromFile took from the file.
void Load(TJPEGImage& image, const Bytes& file)
{
    TempDir dir;
    image.LoadFromFile(dir.Write("picture.jpg", file));
}

// Compares channel by channel; with tolerance 8, (250, 3, 0) is near (255, 0, 0) because the
// differences are 5, 3 and 0.
bool Near(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Show(const Rgb& c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

} // namespace

// Extension matching ignores case: "JPG" and "photo.JPEG" both resolve to the JPEG row, and the
// loaded graphic is a TJPEGImage.
TEST(JPEGImageKind, TheJpegAndJpgRowsAreInThePictureTableWithoutAnyRegistration)
{
    EXPECT_EQ(TPicture::FileFormatDescription("jpeg"), "JPEG Image File");
    EXPECT_EQ(TPicture::FileFormatDescription("JPG"), "JPEG Image File");

    TempDir dir;
    for (const char* name : {"photo.jpg", "photo.JPEG"}) {
        TPicture picture;
        picture.LoadFromFile(dir.Write(name, WriteJpeg({})));
        EXPECT_NE(dynamic_cast<TJPEGImage*>(picture.Graphic()), nullptr) << name;
    }
}

TEST(JPEGImageLoad, ReadsTheHeaderOnly)
{
    JpegSpec plan;
    plan.width = 300;
    plan.height = 200;
    TJPEGImage image;
    Load(image, WriteJpeg(plan));
    EXPECT_EQ(image.Width(), 300);
    EXPECT_EQ(image.Height(), 200);
}

TEST(JPEGImageLoad, AHeaderLibjpegRejectsFailsWithItsMessageCode)
{
    const Bytes good = WriteJpeg({});
    // Keeps the bytes before the SOF0 marker, so the SOI is there but no frame follows, which
    // libjpeg reports as JERR_NO_IMAGE.
    Bytes noFrame(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(FindMarker(good, 0xC0)));
    struct Case {
        const char* name;
        Bytes file;
        int code;
    } cases[] = {
        {"text", {'n', 'o', 't', ' ', 'a', ' ', 'J', 'P', 'E', 'G'}, JERR_NO_SOI},
        {"a bitmap", Bmp24(2, 2, [](int, int) { return Rgb{}; }), JERR_NO_SOI},
        {"ends before the frame", noFrame, JERR_NO_IMAGE},
    };
    for (const Case& c : cases) {
        TJPEGImage image;
        try {
            Load(image, c.file);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const EJPEG& e) {
            // A rejected header surfaces as EJPEG with the message "JPEG error #" followed by
            // libjpeg's message code.
            EXPECT_EQ(e.Message(), "JPEG error #" + std::to_string(c.code)) << c.name;
        }
        // A failed load leaves the image with width 0.
        EXPECT_EQ(image.Width(), 0) << c.name;
    }
}

TEST(JPEGImageLoad, AnEmptyFileIsAnEmptyPictureThatDrawsNothing)
{
    TJPEGImage image;
    // Zero bytes are not an error; the image is empty and Draw makes no canvas call at all.
    Load(image, {});
    EXPECT_TRUE(image.Empty());
    RecordingCanvas canvas;
    image.Draw(canvas, kPreview);
    EXPECT_EQ(canvas.Calls(), 0u);
}

// At 113 x 113 the picture is drawn one to one, so every pixel must be
// what djpeg makes of the same file.
TEST(JPEGImagePreview, ShowsThePixelsDjpegDecodes)
{
    if (DjpegProgram().empty())
        GTEST_SKIP() << "djpeg not installed";
    for (const bool progressive : {false, true}) {
        JpegSpec plan;
        plan.width = plan.height = 113;
        plan.progressive = progressive;
        // Channels are x*2, y*2 and (x+y)%7*36, at most 224, 224 and 216, so no sample wraps.
        plan.samples = [](int x, int y) {
            return std::vector<std::uint8_t>{std::uint8_t(x * 2), std::uint8_t(y * 2), std::uint8_t((x + y) % 7 * 36)};
        };
        const Bytes file = WriteJpeg(plan);
        const DecodedPicture oracle = DecodeWithDjpeg(file);
        TJPEGImage image;
        Load(image, file);
        RecordingCanvas canvas;
        image.Draw(canvas, kPreview);
        ASSERT_EQ(canvas.images.size(), 1u);
        EXPECT_FALSE(canvas.images[0].image.hasAlpha);
        // The whole square is the destination, with no margin and no scaling.
        EXPECT_EQ(canvas.images[0].dest, (TRectF{0, 0, 113, 113}));
        for (int y = 0; y < 113; ++y)
            for (int x = 0; x < 113; ++x)
                ASSERT_EQ(canvas.At(x, y), oracle.At(x, y)) << x << "," << y << (progressive ? " progressive" : "");
    }
}

// A picture of another size is stretched over the whole square.
TEST(JPEGImagePreview, FillsDestWhateverThePictureSize)
{
    // One picture smaller than the square and one larger; both must be stretched to fill it.
    for (const int size : {16, 1000}) {
        JpegSpec plan;
        plan.width = plan.height = size;
        plan.samples = [size](int x, int) {
            return x < size / 2 ? std::vector<std::uint8_t>{255, 0, 0} : std::vector<std::uint8_t>{0, 0, 255};
        };
        TJPEGImage image;
        Load(image, WriteJpeg(plan));
        RecordingCanvas canvas;
        image.Draw(canvas, kPreview);
        // Probe points sit well away from the red and blue boundary at x about 56, so scaling blur
        // stays within the tolerance of 8.
        EXPECT_TRUE(Near(canvas.At(2, 2), {255, 0, 0}, 8)) << size << Show(canvas.At(2, 2));
        EXPECT_TRUE(Near(canvas.At(30, 110), {255, 0, 0}, 8)) << size << Show(canvas.At(30, 110));
        EXPECT_TRUE(Near(canvas.At(85, 2), {0, 0, 255}, 8)) << size << Show(canvas.At(85, 2));
        EXPECT_TRUE(Near(canvas.At(112, 112), {0, 0, 255}, 8)) << size << Show(canvas.At(112, 112));
    }
}

// libjpeg stores CMYK as Adobe does, inverted: 255 is no ink.
TEST(JPEGImagePreview, GrayscaleAndCmykPicturesShowInColour)
{
    // Each case paints one pixel value over the picture and names the RGB expected at the centre.
    struct Case {
        const char* name;
        J_COLOR_SPACE space;
        std::vector<std::uint8_t> samples;
        Rgb shown;
    } cases[] = {
        {"grayscale", JCS_GRAYSCALE, {200}, {200, 200, 200}},
        {"CMYK red", JCS_CMYK, {255, 0, 0, 255}, {255, 0, 0}},
        {"CMYK black ink", JCS_CMYK, {255, 255, 255, 0}, {0, 0, 0}},
        {"CMYK half cyan", JCS_CMYK, {128, 255, 255, 255}, {128, 255, 255}},
    };
    for (const Case& c : cases) {
        JpegSpec plan;
        plan.space = c.space;
        plan.samples = Solid(c.samples);
        TJPEGImage image;
        Load(image, WriteJpeg(plan));
        RecordingCanvas canvas;
        image.Draw(canvas, kPreview);
        // With inverted CMYK, {255, 0, 0, 255} is no cyan, full magenta, full yellow and no black,
        // which shows as red.
        EXPECT_TRUE(Near(canvas.At(56, 56), c.shown, 3)) << c.name << " " << Show(canvas.At(56, 56));
    }
}

// The header is sound, so the file loads; a later scan names a component
// the frame does not have, which libjpeg finds only when decoding.
TEST(JPEGImagePreview, ADecodingFailureIsThrownFromTheFirstDrawOnly)
{
    JpegSpec plan;
    plan.progressive = true;
    plan.samples = Solid({10, 200, 30});
    Bytes file = WriteJpeg(plan);
    // BreakSecondScan must succeed, otherwise the file would decode cleanly and the test would
    // prove nothing.
    ASSERT_TRUE(BreakSecondScan(file));

    TJPEGImage image;
    Load(image, file);
    // The header loaded, so the default size of 16 is known before any decoding.
    EXPECT_EQ(image.Width(), 16);
    RecordingCanvas first;
    try {
        image.Draw(first, kPreview);
        ADD_FAILURE() << "drew a damaged picture";
    } catch (const EJPEG& e) {
        EXPECT_EQ(e.Message(), "JPEG error #" + std::to_string(JERR_BAD_COMPONENT_ID));
    }
    // Two repaints after the failure: neither throws and neither records a call, so the failure is
    // not raised again.
    for (int repaint = 0; repaint < 2; ++repaint) {
        RecordingCanvas again;
        EXPECT_NO_THROW(image.Draw(again, kPreview));
        EXPECT_EQ(again.Calls(), 0u);
    }
}

// Cut short in its data, a picture shows what arrived; the rest is black.
TEST(JPEGImagePreview, ATruncatedPictureShowsWhatArrived)
{
    JpegSpec plan;
    plan.width = plan.height = 113;
    plan.samples = Solid({255, 255, 255});
    Bytes file = WriteJpeg(plan);
    // Offset of the first entropy-coded byte: the SOS marker's 2 bytes, its length of 2, Ns of 1,
    // 2 bytes for each of 3 components, then Ss, Se and Ah/Al, 14 in all.
    const std::size_t data = FindMarker(file, 0xDA) + 14;
    // Keeps about a third of the scan data, enough for the top rows but not the bottom ones.
    file.resize(data + (file.size() - data) / 3);
    TJPEGImage image;
    Load(image, file);
    RecordingCanvas canvas;
    image.Draw(canvas, kPreview);
    EXPECT_TRUE(Near(canvas.At(56, 0), {255, 255, 255}, 3)) << Show(canvas.At(56, 0));
    EXPECT_EQ(canvas.At(56, 112), (Rgb{0, 0, 0}));
}

// Cases trace the rule. 2000 x 1000 at an eighth is 250 x 125, which covers 113. 800 x 600 at an
// eighth is 100 x 75, too small, so a quarter gives 200 x 150. 20000 x 100 is under 113 high, so
// full scale is needed, and the width is cut to 4 * 113 = 452.
TEST(JpegDecoder, DecodesAtTheSmallestScaleThatCoversDestAndKeepsFourTimesItAtMost)
{
    struct Case {
        int width, height;
        int keptWidth, keptHeight;
    } cases[] = {
        {100, 100, 100, 100},   // smaller than dest: as it is
        {904, 904, 113, 113},   // exactly an eighth
        {2000, 1000, 250, 125}, // an eighth covers
        {800, 600, 200, 150},   // an eighth would not: a quarter
        {20000, 100, 452, 100}, // the height needs full scale; columns are dropped
    };
    for (const Case& c : cases) {
        JpegSpec plan;
        plan.width = c.width;
        plan.height = c.height;
        const Bgr24Rows rows = DecodeJpeg(WriteJpeg(plan), 113, 113);
        EXPECT_EQ(rows.width, c.keptWidth) << c.width << "x" << c.height;
        EXPECT_EQ(rows.height, c.keptHeight) << c.width << "x" << c.height;
        // Rows are packed with 3 bytes per pixel and no padding.
        EXPECT_EQ(rows.bgr.size(), std::size_t(rows.width) * rows.height * 3);
    }
}

// A header announcing 65500 x 65500 pixels over a few bytes of data: the
// single-scan picture is decoded at an eighth until its data ends and kept
// at 452 x 452; the progressive one would need its whole coefficient
// buffer, which libjpeg is not allowed, so it fails with libjpeg's error
// at the first draw.
TEST(JPEGImageHostile, AHugeHeaderIsDrawnOrRefusedWithinBoundedMemory)
{
    JpegSpec plan;
    plan.samples = Solid({0, 0, 255});
    Bytes baseline = WriteJpeg(plan);
    // Only the frame size is rewritten; the scan data stays that of the small picture, so decoding
    // runs out of data early.
    ASSERT_TRUE(SetFrameSize(baseline, 65500, 65500));
    TJPEGImage image;
    Load(image, baseline);
    EXPECT_EQ(image.Width(), 65500);
    RecordingCanvas canvas;
    image.Draw(canvas, kPreview);
    EXPECT_EQ(canvas.images.size(), 1u);
    // Past the real data the decoded pixels are black.
    EXPECT_EQ(canvas.At(112, 112), (Rgb{0, 0, 0}));

    plan.progressive = true;
    Bytes progressive = WriteJpeg(plan);
    ASSERT_TRUE(SetFrameSize(progressive, 65500, 65500));
    TJPEGImage big;
    Load(big, progressive);
    RecordingCanvas first;
    try {
        big.Draw(first, kPreview);
        ADD_FAILURE() << "decoded a 65500 x 65500 progressive picture";
    } catch (const EJPEG& e) {
        // Refused inside libjpeg's memory manager rather than by an allocation of the full
        // coefficient buffer.
        EXPECT_EQ(e.Message(), "JPEG error #" + std::to_string(JERR_NO_BACKING_STORE));
    }
    RecordingCanvas second;
    // As with the damaged scan, the failure is not repeated and nothing is drawn.
    EXPECT_NO_THROW(big.Draw(second, kPreview));
    EXPECT_EQ(second.Calls(), 0u);
}
