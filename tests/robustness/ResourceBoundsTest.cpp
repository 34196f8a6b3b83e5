// Files that claim far more than they hold, read under a 4 GiB address-space
// limit in a child process: through the convert pipeline in-process, through
// ruvelt-convert, and through the preview's readers. Each must end by itself,
// with a converted file or one of the program's own messages, without
// touching the memory it claims.

#include "tests/robustness/ChildProcess.h"

#include "imaging/bitmap/Bitmap.h"
#include "imaging/conversion/Convert.h"
#include "imaging/jpeg/JpegEncoder.h"
#include "imaging/picture/Picture.h"
#include "runtime/Exception.h"
#include "runtime/Stream.h"
#include "tests/support/IconWriter.h"
#include "tests/support/JpegWriter.h"
#include "tests/support/MetafileWriter.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <jerror.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include <unistd.h>

using namespace ruvelt;
using namespace ruvelt::test;

namespace {

const std::string kConvertProgram = std::string(RUVELT_BIN_DIR) + "/ruvelt-convert";

// Memory that a refusal may touch: the program, its libraries and a few
// buffers, nowhere near what the files claim.
constexpr long kRefusalPeakKiB = 256 * 1024;

#define REQUIRE_ADDRESS_SPACE_LIMITS()                                                           \
    if (!AddressSpaceLimitsWork())                                                               \
        GTEST_SKIP() << "AddressSanitizer reserves its shadow memory beyond any address-space "  \
                        "limit; the plain build runs these"

const std::vector<Rgb> kBlackAndWhite{{0, 0, 0}, {255, 255, 255}};

// A tiny file claiming a large picture: two colours below 9 bits, masks
// for bit fields.
Bytes Claim(int width, int height, int bitCount, std::uint32_t compression = 0, Bytes pixels = {1, 2, 3, 4, 5, 6})
{
    BmpSpec plan{.width = width, .height = height, .bitCount = bitCount, .compression = compression, .pixels = std::move(pixels)};
    if (bitCount <= 8) {
        plan.colorTable = kBlackAndWhite;
        plan.colorsUsed = 2;
    }
    if (compression == 3)
        plan.masks = {{0xFF0000, 0xFF00, 0xFF}};
    return WriteBmp(plan);
}

// RLE8 rows of runs of colour 1 that fill the picture: a small file for
// all the pixels it describes.
Bytes FilledRle8(int width, int height)
{
    Bytes data;
    for (int y = 0; y < height; ++y) {
        for (int left = width; left > 0; left -= 255)
            data.insert(data.end(), {static_cast<std::uint8_t>(std::min(left, 255)), 1});
        data.insert(data.end(), {0, 0});
    }
    data.insert(data.end(), {0, 1});
    return Claim(width, height, 8, 1, data);
}

// RLE8 writing one pixel every 23 rows of 30000 pixels, 2 MiB apart: a few
// KiB of data scattered over the whole store.
Bytes ScatteredRle8()
{
    Bytes data;
    for (int i = 0; i < 1290; ++i)
        data.insert(data.end(), {1, 1, 0, 2, 0, 23});
    data.insert(data.end(), {0, 1});
    return Claim(30000, 30000, 8, 1, data);
}

std::string FailureText(const Exception& e)
{
    return std::string(e.ClassName()) + ": " + e.Message();
}

std::string JpegError(int code)
{
    return "EJPEG: JPEG error #" + std::to_string(code);
}

// What the convert pipeline says, printed by the child.
int ConvertAndSay(const std::string& source, const std::string& target)
{
    try {
        ConvertBitmapFile(source, "100", target);
        std::printf("converted");
    } catch (const Exception& e) {
        std::printf("%s", FailureText(e).c_str());
    }
    return 0;
}

struct BitmapCase {
    const char* name;
    Bytes file;
    std::string outcome; // "converted" or the failure
    std::string reason = {}; // what ruvelt-convert adds after the failure
};

// A pixel store that cannot be made is a picture the system refuses, while
// libjpeg's memory that runs out is "Out of memory".
const std::string kStoreRefused = "EInvalidGraphic: Bitmap image is not valid";

std::vector<BitmapCase> HostileBitmaps()
{
    const std::string tooBig = " (Maximum supported image dimension is 65500 pixels)";
    const std::string libjpegMemory = " (the memory libjpeg asked for)";
    Bytes hugeHeader = Claim(4, 4, 24);
    Set32(hugeHeader, 14, 0xFFFFFFF0); // the info header's size
    Bytes hugeImageSize = Claim(60000, 60000, 8, 1, {0, 1});
    Set32(hugeImageSize, 34, 0xFFFFFFFF);
    return {
        {"24 bits, 65500 x 65500 in 60 bytes: the store does not fit", Claim(65500, 65500, 24), kStoreRefused,
         " (no memory for a pixel store of 12870750000 bytes)"},
        {"32-bit bit fields, 40000 x 40000", Claim(40000, 40000, 32, 3), kStoreRefused,
         " (no memory for a pixel store of 6400000000 bytes)"},
        {"RLE8, 65500 x 65500, decoded into 24 bits", Claim(65500, 65500, 8, 1, {0, 1}), kStoreRefused,
         " (no memory for a pixel store of 12870750000 bytes)"},
        {"RLE8 with an image size of 4 GiB: its store does not fit", hugeImageSize, kStoreRefused,
         " (no memory for a pixel store of 10800000000 bytes)"},
        {"1 bit, 65500 x 65500: the store fits, libjpeg's coefficients do not", Claim(65500, 65500, 1),
         "EOutOfMemory: Out of memory", libjpegMemory},
        {"RLE4, 30000 x 30000: the store fits, the coefficients do not", Claim(30000, 30000, 4, 2, {0, 1}),
         "EOutOfMemory: Out of memory", libjpegMemory},
        {"RLE8, 30000 x 30000, with pixels scattered 2 MiB apart", ScatteredRle8(), "EOutOfMemory: Out of memory",
         libjpegMemory},
        {"1 bit, 2147483647 pixels wide", Claim(2147483647, 1, 1), JpegError(JERR_IMAGE_TOO_BIG), tooBig},
        {"24 bits, 65501 rows", Claim(1, 65501, 24), JpegError(JERR_IMAGE_TOO_BIG), tooBig},
        {"an info header of 4 GiB", hugeHeader, "EReadError: Stream read error",
         " (info header of 4294967280 bytes, 46 of them there)"},
        {"RLE8, 4000 x 4000, every pixel given by runs", FilledRle8(4000, 4000), "converted"},
    };
}

} // namespace

TEST(ResourceBounds, HostileBitmapsConvertOrFailWithTheirOwnMessageUnderFourGiB)
{
    REQUIRE_ADDRESS_SPACE_LIMITS();
    TempDir dir;
    for (const BitmapCase& c : HostileBitmaps()) {
        SCOPED_TRACE(c.name);
        const std::string source = dir.Write("hostile.bmp", c.file);
        const std::string target = dir.File("hostile.jpg");
        std::filesystem::remove(target);

        const ChildOutcome engine = RunInChild([&] { return ConvertAndSay(source, target); }, {kFourGiB, 120});
        ASSERT_TRUE(engine.Exited(0)) << engine.Describe();
        EXPECT_EQ(engine.output, c.outcome);
        EXPECT_EQ(std::filesystem::exists(target), c.outcome == "converted");
        std::filesystem::remove(target);

        const ChildOutcome program = RunProgramInChild({kConvertProgram, source, target}, {kFourGiB, 120});
        if (c.outcome == "converted") {
            EXPECT_TRUE(program.Exited(0)) << program.Describe();
            EXPECT_EQ(program.output, "");
            EXPECT_TRUE(std::filesystem::exists(target));
            // The picture's store and libjpeg's coefficients, 3 bytes a
            // pixel each, and little besides.
            EXPECT_LT(program.peakResidentKiB, 4000L * 4000 * 6 / 1024 + kRefusalPeakKiB) << program.Describe();
        } else {
            EXPECT_TRUE(program.Exited(1)) << program.Describe();
            const std::string message = c.outcome.substr(c.outcome.find(": ") + 2);
            EXPECT_EQ(program.output, "ruvelt-convert: " + ErrorBoxText(message) + c.reason + "\n");
            EXPECT_FALSE(std::filesystem::exists(target));
            EXPECT_LT(engine.peakResidentKiB, kRefusalPeakKiB) << engine.Describe();
            EXPECT_LT(program.peakResidentKiB, kRefusalPeakKiB) << program.Describe();
        }
    }
}

// Without any limit, the bound on libjpeg's memory is what refuses a picture
// whose coefficients exceed what the machine has, before they are touched;
// without it the system would hand the memory out and end the process once
// it ran short.
TEST(ResourceBounds, APictureBeyondTheMachinesMemoryIsRefusedBeforeItIsTouched)
{
    REQUIRE_ADDRESS_SPACE_LIMITS(); // the sanitizer's calloc zeroes the whole store
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    const double coefficients = 65500.0 * 65500.0 * 3; // 12.9 GB
    if (double(pages) * double(pageSize) / 2 > coefficients)
        GTEST_SKIP() << "this machine could encode the largest picture libjpeg takes";
    TempDir dir;
    const std::string source = dir.Write("huge.bmp", Claim(65500, 65500, 1));
    const std::string target = dir.File("huge.jpg");
    const ChildOutcome program = RunProgramInChild({kConvertProgram, source, target}, {0, 120});
    EXPECT_TRUE(program.Exited(1)) << program.Describe();
    EXPECT_EQ(program.output, "ruvelt-convert: Out of memory. (the memory libjpeg asked for)\n");
    EXPECT_LT(program.peakResidentKiB, kRefusalPeakKiB) << program.Describe();
    EXPECT_FALSE(std::filesystem::exists(target));
}

namespace {

// The JPEG with its frame header claiming width x height.
Bytes JpegClaiming(bool progressive, int width, int height)
{
    Bytes jpeg = WriteJpeg({.progressive = progressive, .quality = 0, .samples = Solid({200, 200, 200})});
    SetFrameSize(jpeg, width, height);
    return jpeg;
}

// An icon whose only image is a PNG stream claiming width x height.
Bytes IconWithPngClaiming(std::uint32_t width, std::uint32_t height)
{
    IconImageSpec png;
    png.png = true;
    png.width = png.height = 8;
    Bytes icon = WriteIcon({png});
    const std::size_t at = icon[IconEntryAt(0) + kIconEntryOffset] | icon[IconEntryAt(0) + kIconEntryOffset + 1] << 8;
    SetPngSize(icon, width, height, at);
    return icon;
}

// An icon whose bitmap image claims width x height pixels of 32 bits.
Bytes IconWithDibClaiming(std::uint32_t width, std::uint32_t height)
{
    IconImageSpec dib;
    dib.width = dib.height = 4;
    Bytes icon = WriteIcon({dib});
    const std::size_t at = icon[IconEntryAt(0) + kIconEntryOffset] | icon[IconEntryAt(0) + kIconEntryOffset + 1] << 8;
    Set32(icon, at + 4, width);
    Set32(icon, at + 8, height * 2);
    return icon;
}

struct PreviewCase {
    const char* name;
    const char* extension;
    Bytes file;
};

std::vector<PreviewCase> HostilePreviews()
{
    Bytes manyEntries = WriteIcon({IconImageSpec{}});
    Set16(manyEntries, 4, 0xFFFF); // the directory's count

    Bytes hugeEntry = WriteIcon({IconImageSpec{}});
    Set32(hugeEntry, IconEntryAt(0) + kIconEntrySize, 0xFFFFFFF0);

    EmfHeaderSpec farApart;
    farApart.bounds[0] = farApart.frame[0] = -2147483647 - 1;
    farApart.bounds[2] = farApart.frame[2] = 2147483647;
    EmfHeaderSpec manyHandles;
    manyHandles.handles = 0xFFFF;

    const Bytes hugeDib = PackedDib({.width = 60000, .height = 60000, .pixels = {1, 2, 3}});
    Bytes stretchDib; // EMR_STRETCHDIBITS: bounds, dest, src, then the bitmap
    for (std::int32_t v : {0, 0, 95, 95, 0, 0, 0, 0, 60000, 60000})
        Put32(stretchDib, static_cast<std::uint32_t>(v));
    for (std::uint32_t v : {std::uint32_t{80}, 40u, 120u, static_cast<std::uint32_t>(hugeDib.size() - 40), 0u,
                            0x00CC0020u, 96u, 96u})
        Put32(stretchDib, v);
    stretchDib.insert(stretchDib.end(), hugeDib.begin(), hugeDib.end());

    Bytes wmfDib; // META_STRETCHDIB: raster op, usage, src and dest, then the bitmap
    for (int v : {0x0020, 0x00CC, 0, 60000 & 0x7FFF, 30000, 0, 0, 1000, 1000, 0, 0})
        Put16(wmfDib, static_cast<std::uint32_t>(v));
    wmfDib.insert(wmfDib.end(), hugeDib.begin(), hugeDib.end());

    return {
        {"a bitmap of 50331648 x 30 pixels of 16 bits in 60 bytes", "bmp", Claim(50331648, 30, 16)},
        {"a bitmap of 65500 x 65500 pixels of 1 bit", "bmp", Claim(65500, 65500, 1)},
        {"a bitmap of 65500 x 65500 pixels of 24 bits", "bmp", Claim(65500, 65500, 24)},
        {"a bitmap of 2147483647 x 12 pixels of 1 bit", "bmp", Claim(2147483647, 12, 1)},
        {"an icon directory of 65535 entries in one", "ico", manyEntries},
        {"an icon entry of 4 GiB", "ico", hugeEntry},
        {"an icon PNG claiming 2^31 - 1 pixels square", "ico", IconWithPngClaiming(0x7FFFFFFF, 0x7FFFFFFF)},
        {"an icon PNG claiming 65535 x 65535", "ico", IconWithPngClaiming(65535, 65535)},
        {"an icon bitmap claiming 2^30 pixels square", "ico", IconWithDibClaiming(1u << 30, 1u << 30)},
        {"an EMF whose corners are 2^32 apart", "emf",
         EmfWriter(farApart).Record(43, {-2000000000, -2000000000, 2000000000, 2000000000}).Finish()},
        {"an EMF of 65535 object handles", "emf", EmfWriter(manyHandles).Record(37, {65534}).Finish()},
        {"an EMF polyline claiming 2^30 points", "emf", EmfWriter().Record(4, {0, 0, 95, 95, 1 << 30, 1, 1}).Finish()},
        {"an EMF bitmap of 60000 x 60000 in a few bytes", "emf", EmfWriter().RecordBytes(81, stretchDib).Finish()},
        {"a WMF of 65535 objects", "wmf", WmfWriter(0, 0, 1000, 1000, 1440, 0xFFFF).Record(0x012D, {65534}).Finish()},
        {"a WMF polygon claiming 32767 points", "wmf", WmfWriter(0, 0, 1000, 1000).Record(0x0324, {32767, 1, 1}).Finish()},
        {"a WMF bitmap of 60000 x 60000 in a few bytes", "wmf",
         WmfWriter(0, 0, 1000, 1000).RecordBytes(0x0F43, wmfDib).Finish()},
        {"a single-scan JPEG claiming 65500 x 65500", "jpg", JpegClaiming(false, 65500, 65500)},
        {"a progressive JPEG claiming 65500 x 65500", "jpg", JpegClaiming(true, 65500, 65500)},
    };
}

// Loads the file by its extension as the Load command does and draws it as
// the preview does, twice; prints "drawn" or the failure.
int PreviewAndSay(const std::string& fileName)
{
    try {
        TPicture picture;
        picture.LoadFromFile(fileName);
        for (int i = 0; i < 2; ++i) {
            RecordingCanvas canvas;
            picture.Graphic()->Draw(canvas, TRect{0, 0, 113, 113});
        }
        std::printf("drawn");
    } catch (const Exception& e) {
        std::printf("%s", FailureText(e).c_str());
    }
    return 0;
}

} // namespace

TEST(ResourceBounds, HostilePreviewsAreDrawnOrRefusedWithinBoundedMemory)
{
    REQUIRE_ADDRESS_SPACE_LIMITS();
    const std::regex ownOutcome("drawn|EInvalidGraphic: (Bitmap image|Icon image|Metafile) is not valid|"
                                "EReadError: Stream read error|EOutOfMemory: Out of memory|"
                                "EJPEG: JPEG error #[0-9]+");
    TempDir dir;
    for (const PreviewCase& c : HostilePreviews()) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.Write(std::string("hostile.") + c.extension, c.file);
        const ChildOutcome preview = RunInChild([&] { return PreviewAndSay(file); }, {kFourGiB, 120});
        ASSERT_TRUE(preview.Exited(0)) << preview.Describe();
        EXPECT_TRUE(std::regex_match(preview.output, ownOutcome)) << preview.output;
        // The largest buffer a preview may hold is the JPEG decoder's 256 MiB.
        EXPECT_LT(preview.peakResidentKiB, 256 * 1024 + kRefusalPeakKiB) << preview.Describe();
    }
}

namespace {

TBitmap Loaded(const Bytes& file)
{
    TBitmap bitmap;
    TMemoryStream stream(file);
    bitmap.LoadFromStream(stream);
    return bitmap;
}

Bytes PreviewOf(TBitmap& bitmap)
{
    RecordingCanvas canvas;
    bitmap.Draw(canvas, TRect{0, 0, 113, 113});
    return canvas.images.empty() ? Bytes{} : canvas.images.front().image.bgra;
}

} // namespace

// What a short file leaves out is zero, and the reader never reads it: the
// preview and the JPEG of a short file are those of the same file padded
// with zero bytes to its full length, wherever it ends.
TEST(ResourceBounds, AShortFileIsShownAndConvertedAsItsZeroPaddedWhole)
{
    const auto table = [](int bitCount) {
        return ColorTable(1 << bitCount, [](int i) { return Rgb{static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i), 90}; });
    };
    BmpSpec layouts[] = {
        {.width = 300, .height = 200, .bitCount = 1, .colorTable = table(1)},
        {.width = 300, .height = -200, .bitCount = 1, .colorTable = table(1)},
        {.width = 1000, .height = 50, .bitCount = 1, .colorTable = table(1)},
        {.width = 37, .height = 500, .bitCount = 1, .colorTable = table(1)},
        {.width = 250, .height = 130, .bitCount = 24},
        {.width = 250, .height = -130, .bitCount = 8, .colorTable = table(8)},
    };
    for (BmpSpec& layout : layouts) {
        layout.pixels = PackRows(layout.width, std::abs(layout.height), layout.bitCount, layout.height < 0, [](int x, int y) {
            return static_cast<std::uint32_t>((x * 7 + y * 13) ^ (x * y)) & 0xFFFFFF;
        });
        const Bytes whole = WriteBmp(layout);
        const std::size_t pixelStart = whole.size() - layout.pixels.size();
        for (const double kept : {0.0, 0.013, 0.31, 0.5, 0.77, 0.97}) {
            SCOPED_TRACE(std::to_string(layout.bitCount) + " bits, " + std::to_string(layout.width) + " x " +
                         std::to_string(layout.height) + ", " + std::to_string(kept) + " of the pixels");
            const std::size_t end = pixelStart + static_cast<std::size_t>(kept * double(layout.pixels.size()));
            const Bytes shortFile(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(end));
            Bytes padded = shortFile;
            padded.resize(whole.size(), 0);
            TBitmap fromShort = Loaded(shortFile), fromPadded = Loaded(padded);
            EXPECT_EQ(PreviewOf(fromShort), PreviewOf(fromPadded));
            EXPECT_EQ(EncodeProgressiveJpeg(fromShort, 90), EncodeProgressiveJpeg(fromPadded, 90));
        }
    }
}
