/*
 * Tests the bitmap-to-JPEG conversion by building BMP files in many layouts with known pixels and
 * comparing the result against cjpeg and djpeg. Most tests write a file into a TempDir and run
 * ConvertBitmapFile, then compare the output byte for byte with cjpeg's progressive encoding of
 * the same pixels. When exact bytes cannot match, they decode with djpeg and check colours within
 * a tolerance. Other tests check the failure messages, the order in which the checks happen, and
 * what is left on disk afterwards. The last test checks that encoding with several workers gives
 * the same stream and shortfall as a single worker.
 */
#include "imaging/conversion/Convert.h"

#include "imaging/bitmap/Bitmap.h"
#include "runtime/Exception.h"
#include "tests/support/Oracles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>


using namespace ruvelt;
using namespace ruvelt::test;

namespace {

// At 24 bpp a 13-pixel row is 39 bytes, stored as 40.
constexpr int kW = 13, kH = 9; // odd sizes: padded rows, partial bytes and blocks

Rgb Entry(int i)
{
    // The uint8_t casts wrap each channel modulo 256; entry 1 is (48, 232, 96).
    return {static_cast<std::uint8_t>(i * 37 + 11), static_cast<std::uint8_t>(255 - i * 23), static_cast<std::uint8_t>(i * 91 + 5)};
}

int Index(int x, int y, int colours)
{
    // The modulo keeps the index within the table; for example x=2, y=1 with 2 colours gives
    // (10+3+2)%2 = 1.
    return (x * 5 + y * 3 + x * y) % colours;
}

Rgb Direct(int x, int y)
{
    // Within 13 by 9 no channel wraps: the largest values are 231, 223 and 193.
    return {static_cast<std::uint8_t>(x * 19 + 3), static_cast<std::uint8_t>(y * 27 + 7), static_cast<std::uint8_t>(x * y * 2 + 1)};
}

std::uint32_t Packed(const Rgb& c)
{
    // Gives 0x00RRGGBB, with blue in the low byte; the 24 and 32 bpp pixel rows below are built
    // from this value.
    return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
}

// The palette picture's indexes at the given depth, bottom-up rows.
Bytes IndexRows(int bitCount)
{
    // With 1 << bitCount colours, every index fits the depth, for example 0 or 1 at 1 bpp.
    return PackRows(kW, kH, bitCount, false, [bitCount](int x, int y) { return static_cast<std::uint32_t>(Index(x, y, 1 << bitCount)); });
}

// Run-length data of the palette picture, bottom row first: each row
// starts with a stretch in absolute mode, then runs of single pixels.
Bytes RunLengthPixels(int bitCount)
{
    // The same colour count as IndexRows, so decoding these runs should give the same picture as
    // the plain rows.
    const int colours = 1 << bitCount;
    Bytes out;
    for (int y = kH - 1; y >= 0; --y) {
        const int absolute = 4;
        // Escape 0 followed by count 4 starts an absolute stretch of four pixels.
        out.insert(out.end(), {0, static_cast<std::uint8_t>(absolute)});
        // At 8 bpp the stretch takes four bytes; at 4 bpp two pixels share a byte, so it takes
        // two.
        if (bitCount == 8) {
            for (int x = 0; x < absolute; ++x)
                out.push_back(static_cast<std::uint8_t>(Index(x, y, colours)));
        } else {
            for (int x = 0; x < absolute; x += 2)
                out.push_back(static_cast<std::uint8_t>(Index(x, y, colours) << 4 | Index(x + 1, y, colours)));
        }
        // Both stretches above are of an even length in bytes: no padding.
        for (int x = absolute; x < kW; ++x) {
            const int v = Index(x, y, colours);
            // A run of length 1; at 4 bpp both nibbles hold v, so the run's colour is v whichever
            // nibble is read.
            out.insert(out.end(), {1, static_cast<std::uint8_t>(bitCount == 8 ? v : (v << 4 | v))});
        }
        // End-of-line escape; every row ends with one.
        out.insert(out.end(), {0, 0});
    }
    // End-of-bitmap escape after the last (top) row.
    out.insert(out.end(), {0, 1});
    return out;
}

// One input file with the name used in failure messages and the expected colour of each pixel.
struct FormatCase {
    std::string name;
    Bytes file;
    std::function<Rgb(int, int)> pixel; // what the picture shows
};

// Covers 1, 4 and 8 bpp palettes, RLE4 and RLE8, both header sizes, 24 and 32 bpp in both row
// orders, and 32 bpp bit fields.
std::vector<FormatCase> FormatCases()
{
    std::vector<FormatCase> cases;
    const auto palette = [](int bitCount) {
        return [bitCount](int x, int y) { return Entry(Index(x, y, 1 << bitCount)); };
    };
    // The table has one entry for each index the depth allows.
    const auto table = [](int bitCount) { return ColorTable(1 << bitCount, Entry); };
    for (int bitCount : {1, 4, 8})
        cases.push_back({std::to_string(bitCount) + " bpp",
                         WriteBmp({.width = kW, .height = kH, .bitCount = bitCount, .colorTable = table(bitCount),
                                   .pixels = IndexRows(bitCount)}),
                         palette(bitCount)});
    for (int bitCount : {4, 8})
        cases.push_back({"RLE" + std::to_string(bitCount),
                         WriteBmp({.width = kW, .height = kH, .bitCount = bitCount,
                                   .compression = bitCount == 8 ? BI_RLE8 : BI_RLE4, .colorTable = table(bitCount),
                                   .pixels = RunLengthPixels(bitCount)}),
                         palette(bitCount)});
    // A 12-byte header is the OS/2 core form; the same indexes must give the same picture.
    cases.push_back({"8 bpp, OS/2 core header",
                     WriteBmp({.width = kW, .height = kH, .bitCount = 8, .headerSize = 12, .colorTable = table(8),
                               .pixels = IndexRows(8)}),
                     palette(8)});

    const auto direct24 = [](bool topDown) {
        return PackRows(kW, kH, 24, topDown, [](int x, int y) { return Packed(Direct(x, y)); });
    };
    // A negative height marks top-down rows, so the same pixels are stored in the opposite order.
    for (bool topDown : {false, true})
        cases.push_back({topDown ? "24 bpp top-down" : "24 bpp bottom-up",
                         WriteBmp({.width = kW, .height = topDown ? -kH : kH, .pixels = direct24(topDown)}), Direct});
    cases.push_back({"24 bpp, OS/2 core header", WriteBmp({.width = kW, .height = kH, .headerSize = 12, .pixels = direct24(false)}),
                     Direct});
    for (bool topDown : {false, true}) {
        // The fourth byte is not part of the colour.
        const Bytes pixels = PackRows(kW, kH, 32, topDown, [](int x, int y) { return 0xA5000000u | Packed(Direct(x, y)); });
        cases.push_back({topDown ? "32 bpp top-down" : "32 bpp",
                         WriteBmp({.width = kW, .height = topDown ? -kH : kH, .bitCount = 32, .pixels = pixels}), Direct});
    }
    // The masks move red to bits 8-15 and green to 24-31, away from the usual layout.
    cases.push_back({"32 bpp bit fields",
                     WriteBmp({.width = kW, .height = kH, .bitCount = 32, .compression = BI_BITFIELDS,
                               .masks = {{0x0000FF00, 0xFF000000, 0x000000FF}}, // red, green, blue
                               .pixels = PackRows(kW, kH, 32, false, [](int x, int y) {
                                   const Rgb c = Direct(x, y);
                                   // 0x00110000 fills bits 16-23, which no mask covers, so they
                                   // must be ignored.
                                   return std::uint32_t{c.r} << 8 | std::uint32_t{c.g} << 24 | c.b | 0x00110000u;
                               })}),
                     Direct});
    return cases;
}

// Returns the target path so the caller can read the JPEG back.
std::string Convert(const Bytes& file, const std::string& quality, const TempDir& dir)
{
    const std::string source = dir.Write("source.bmp", file);
    const std::string target = dir.File("target.jpg");
    ConvertBitmapFile(source, quality, target);
    return target;
}

// What a failed conversion says; no target may be left behind.
std::string FailureOf(const std::string& source, const std::string& quality, const std::string& target)
{
    // Produces "ClassName: Message", the same form as the expected strings in the failure tests.
    try {
        ConvertBitmapFile(source, quality, target);
    } catch (const Exception& e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    }
    // Returned when nothing is thrown, so an unexpected success fails the comparison with a
    // readable value.
    return "no failure";
}

Bytes RedBmp24(int width, int height)
{
    // A solid red picture of any size; used for the dimension-limit and quality cases.
    return Bmp24(width, height, [](int, int) { return Rgb{255, 0, 0}; });
}

} // namespace

TEST(ConvertBitmapFile, GivesCjpegsBytesForTheSamePixelsInEveryFormat)
{
    // Needs cjpeg to produce the reference bytes.
    REQUIRE_PROGRAM(CjpegProgram);
    for (const FormatCase& c : FormatCases()) {
        TempDir dir;
        const Bytes ours = ReadFileBytes(Convert(c.file, "90", dir));
        // The reference is always a plain 24 bpp file, so any difference in decoding a layout
        // shows up as a byte mismatch.
        EXPECT_EQ(ours, CjpegProgressive(Bmp24ForCjpeg(kW, kH, c.pixel), 90)) << c.name;
    }
}

TEST(ConvertBitmapFile, SixteenBitPicturesMatchWithinTheWidening)
{
    REQUIRE_PROGRAM(CjpegProgram);
    REQUIRE_PROGRAM(DjpegProgram);
    // Five- and six-bit channels; however they are widened to eight bits,
    // the decoded colours stay within a few steps of these.
    const auto shown = [](int x, int y) {
        // Five-bit channel values; for example x=3, y=2 gives (7, 8, 5).
        const unsigned r = static_cast<unsigned>(x * 2 + 1) % 32, g = static_cast<unsigned>(y * 3 + 2) % 32,
                       b = static_cast<unsigned>(x + y) % 32;
        return std::array<unsigned, 3>{r, g, b};
    };
    const auto widened = [&](int x, int y) {
        const auto v = shown(x, y);
        // A common widening: 16 becomes 16*255/31 = 131.
        return Rgb{static_cast<std::uint8_t>(v[0] * 255 / 31), static_cast<std::uint8_t>(v[1] * 255 / 31),
                   static_cast<std::uint8_t>(v[2] * 255 / 31)};
    };
    const BmpSpec rgb555{.width = kW, .height = kH, .bitCount = 16, .pixels = PackRows(kW, kH, 16, false, [&](int x, int y) {
                             const auto v = shown(x, y);
                             // 5-5-5 layout: red in bits 10-14, green in 5-9, blue in 0-4.
                             return v[0] << 10 | v[1] << 5 | v[2];
                         })};
    const BmpSpec rgb565{.width = kW, .height = kH, .bitCount = 16, .compression = BI_BITFIELDS,
                         .masks = {{0xF800, 0x07E0, 0x001F}}, .pixels = PackRows(kW, kH, 16, false, [&](int x, int y) {
                             const auto v = shown(x, y);
                             // Green is shifted one bit further, so 17 becomes 34 in the six-bit
                             // field and keeps the same brightness.
                             return v[0] << 11 | (v[1] << 1) << 5 | v[2]; // six-bit green, its low bit 0
                         })};

    // Both sides are decoded with djpeg, because the widening may differ from this reference by a
    // step and exact bytes cannot be expected.
    const DecodedPicture expected = DecodeWithDjpeg(CjpegProgressive(Bmp24ForCjpeg(kW, kH, widened), 100));
    for (const auto& [name, layout] : {std::pair{"5-5-5", rgb555}, std::pair{"5-6-5 bit fields", rgb565}}) {
        TempDir dir;
        const DecodedPicture ours = DecodeWithDjpeg(ReadFileBytes(Convert(WriteBmp(layout), "100", dir)));
        ASSERT_EQ(ours.pixels.size(), expected.pixels.size()) << name;
        for (std::size_t i = 0; i < ours.pixels.size(); ++i) {
            const Rgb a = ours.pixels[i], b = expected.pixels[i];
            // The limit of 10 allows for the widening difference plus JPEG loss at quality 100.
            EXPECT_LE(std::abs(a.r - b.r), 10) << name << " pixel " << i;
            EXPECT_LE(std::abs(a.g - b.g), 10) << name << " pixel " << i;
            EXPECT_LE(std::abs(a.b - b.b), 10) << name << " pixel " << i;
        }
    }
}

TEST(ConvertBitmapFile, APureRedPictureStaysRedInEveryFormat)
{
    REQUIRE_PROGRAM(DjpegProgram);
    const auto red = [](int bitCount, int height, std::uint32_t value, std::vector<Rgb> table = {}) {
        // colorsUsed equals the table size, so each file declares a table shorter than its depth
        // allows.
        const auto colorsUsed = static_cast<std::uint32_t>(table.size());
        return WriteBmp({.width = 16, .height = height, .bitCount = bitCount, .colorTable = std::move(table),
                         .colorsUsed = colorsUsed,
                         .pixels = PackRows(16, std::abs(height), bitCount, height < 0, [=](int, int) { return value; })});
    };
    const std::pair<const char*, Bytes> cases[] = {
        {"1 bpp", red(1, 16, 1, {{0, 0, 255}, {255, 0, 0}})},
        {"4 bpp", red(4, 16, 3, {{0, 0, 255}, {0, 255, 0}, {1, 2, 3}, {255, 0, 0}})},
        {"8 bpp", red(8, 16, 1, {{0, 0, 255}, {255, 0, 0}})},
        {"16 bpp", red(16, 16, 0x7C00)},
        {"24 bpp", red(24, 16, 0xFF0000)},
        {"24 bpp top-down", red(24, -16, 0xFF0000)},
        {"32 bpp", red(32, 16, 0xFF0000)},
    };
    for (const auto& [name, file] : cases) {
        TempDir dir;
        const DecodedPicture picture = DecodeWithDjpeg(ReadFileBytes(Convert(file, "100", dir)));
        // 16 by 16 pixels gives 256.
        ASSERT_EQ(picture.pixels.size(), 256u) << name;
        for (const Rgb& c : picture.pixels) {
            // Small margins allow for JPEG colour conversion of saturated red.
            ASSERT_TRUE(c.r >= 250 && c.g <= 5 && c.b <= 5)
                << name << ": (" << int{c.r} << "," << int{c.g} << "," << int{c.b} << ")";
        }
    }
}

TEST(ConvertBitmapFile, ReadsAnyFileNameAsABitmap)
{
    REQUIRE_PROGRAM(CjpegProgram);
    TempDir dir;
    const auto pixel = [](int x, int y) { return Direct(x, y); };
    const Bytes expected = CjpegProgressive(Bmp24ForCjpeg(kW, kH, pixel), 100);
    // The extension is ignored: .dib, .jpg and no extension are all read as bitmaps, and each run
    // overwrites the same target.
    for (const char* name : {"picture.dib", "picture.jpg", "picture"}) {
        const std::string source = dir.Write(name, Bmp24(kW, kH, pixel));
        ConvertBitmapFile(source, "100", dir.File("out.jpg"));
        EXPECT_EQ(ReadFileBytes(dir.File("out.jpg")), expected) << name;
    }
}

TEST(ConvertBitmapFile, FailsInTheOrderOfItsStepsAndWritesNoTarget)
{
    TempDir dir;
    const std::string good = dir.Write("good.bmp", Bmp24(4, 4, Direct));
    // The content is not a bitmap, even though the name ends in .bmp.
    const std::string notBitmap = dir.Write("icon.bmp", Bytes{0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0, 0});
    // A bitmap signature followed by too few bytes.
    const std::string shortFile = dir.Write("short.bmp", Bytes{'B', 'M', 0, 0});
    const std::string missing = dir.File("missing.bmp");
    const std::string target = dir.File("target.jpg");
    // Several cases pair a bad source with a bad quality; the source error is expected, which
    // shows the source is read before the quality is parsed, and the quality before the target is
    // created.
    struct Case {
        std::string source, quality, target, failure;
    } cases[] = {
        {missing, "abc", target, "EFOpenError: Cannot open file " + missing},
        {dir.Path().string(), "100", target, "EFOpenError: Cannot open file " + dir.Path().string()},
        {notBitmap, "abc", target, "EInvalidGraphic: Bitmap image is not valid"},
        {shortFile, "100", target, "EReadError: Stream read error"},
        {good, "abc", target, "EConvertError: 'abc' is not a valid integer value"},
        {good, "50 ", target, "EConvertError: '50 ' is not a valid integer value"},
        {good, "", target, "EConvertError: '' is not a valid integer value"},
        {good, "100", dir.File("no/such/folder.jpg"), "EFCreateError: Cannot create file " + dir.File("no/such/folder.jpg")},
        {good, "100", dir.Path().string(), "EFCreateError: Cannot create file " + dir.Path().string()},
#ifndef _WIN32
        {good, "100", "/dev/full", "EWriteError: Stream write error"},
#endif
    };
    // After each case the target must not exist, even when only the target step failed.
    for (const Case& c : cases) {
        EXPECT_EQ(FailureOf(c.source, c.quality, c.target), c.failure) << c.source << " -> " << c.target;
        EXPECT_FALSE(std::filesystem::exists(target)) << c.failure;
    }
    // Only good.bmp, icon.bmp and short.bmp are counted; any leftover temporary file would raise
    // the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 3) << "no temporary file is left";
}

TEST(ConvertBitmapFile, AFailedRunLeavesAnExistingTargetAsItWas)
{
    TempDir dir;
    // Each failing case must leave these bytes in the target unchanged.
    const Bytes old{'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'};
    const std::string target = dir.Write("target.jpg", old);
    const struct {
        const char* name;
        Bytes source;
        const char* quality;
        std::string failure;
    } cases[] = {
        {"an empty source, which libjpeg refuses to encode", {}, "100", "EJPEG: JPEG error #32"},
        {"a picture too wide for libjpeg", RedBmp24(65501, 1), "100", "EJPEG: JPEG error #41"},
        {"a picture too high for libjpeg", RedBmp24(1, 65501), "100", "EJPEG: JPEG error #41"},
        {"a quality that is no integer", RedBmp24(2, 2), "5.5", "EConvertError: '5.5' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        // source.bmp is rewritten for each case, so the directory keeps two entries.
        const std::string source = dir.Write("source.bmp", c.source);
        EXPECT_EQ(FailureOf(source, c.quality, target), c.failure) << c.name;
        EXPECT_EQ(ReadFileBytes(target), old) << c.name;
    }

    // A read-only target is refused, even for a privileged user.
    namespace fs = std::filesystem;
    // Removes every write bit from the target; the failure must come from creating the file, not
    // from encoding.
    fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(FailureOf(dir.Write("source.bmp", RedBmp24(2, 2)), "100", target), "EFCreateError: Cannot create file " + target);
    EXPECT_EQ(ReadFileBytes(target), old);
    // Only target.jpg and source.bmp remain.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2) << "no temporary file is left";
}

TEST(ConvertBitmapFile, EncodesAPicture65500PixelsWide)
{
    REQUIRE_PROGRAM(CjpegProgram);
    TempDir dir;
    // Red takes the low byte of x and green the high byte, so neighbouring columns differ across
    // the whole width.
    const auto pixel = [](int x, int) { return Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8), 40}; };
    const Bytes ours = ReadFileBytes(Convert(Bmp24(65500, 1, pixel), "75", dir));
    EXPECT_EQ(ours, CjpegProgressive(Bmp24ForCjpeg(65500, 1, pixel), 75));
}

TEST(ConvertBitmapFile, ReplacesAnExistingTargetWhole)
{
    REQUIRE_PROGRAM(CjpegProgram);
    TempDir dir;
    // If the file were written in place without truncation, the trailing 'x' bytes would remain
    // and the comparison would fail.
    const std::string target = dir.Write("target.jpg", Bytes(100000, 'x')); // longer than the new content
    ConvertBitmapFile(dir.Write("source.bmp", Bmp24(kW, kH, Direct)), "100", target);
    EXPECT_EQ(ReadFileBytes(target), CjpegProgressive(Bmp24ForCjpeg(kW, kH, Direct), 100));
}

TEST(ConvertBitmapFile, TakesTheSourceItselfAsItsTarget)
{
    REQUIRE_PROGRAM(CjpegProgram);
    TempDir dir;
    const std::string source = dir.Write("photo.bmp", Bmp24(kW, kH, Direct));
    // The source must be fully read before the target is replaced, or the result would not match.
    ConvertBitmapFile(source, "100", source);
    EXPECT_EQ(ReadFileBytes(source), CjpegProgressive(Bmp24ForCjpeg(kW, kH, Direct), 100));
}

// Shortfall counts rows that a cut file is missing; the stream and both counts must not depend on
// the number of workers.
TEST(EncodeBitmapFile, GivesOneWorkersStreamAndShortfallOnSeveral)
{
    struct Case {
        Bytes file;
        int missingRows;
        std::string what;
    };
    std::vector<Case> cases;
    for (const FormatCase& c : FormatCases())
        cases.push_back({c.file, 0, c.name});
    // Cut in the middle of a row: that row and the ones after it count as missing.
    for (bool topDown : {false, true}) {
        Bytes cut = WriteBmp({.width = kW, .height = topDown ? -kH : kH,
                              .pixels = PackRows(kW, kH, 24, topDown, [](int x, int y) { return Packed(Direct(x, y)); })});
        // (3*13 + 3) / 4 * 4 = 40 bytes per row.
        const std::size_t stride = (3 * kW + 3) / 4 * 4;
        // Removes 3*40 + 5 = 125 bytes: three whole rows and five bytes of a fourth, so four rows
        // are missing.
        cut.resize(cut.size() - 3 * stride - 5);
        cases.push_back({cut, 4, topDown ? "24 bpp top-down, cut" : "24 bpp bottom-up, cut"});
    }
    TempDir dir;
    for (const Case& c : cases) {
        const std::string source = dir.Write("source.bmp", c.file);
        // The run without a workers count is the reference for the multi-worker runs.
        const EncodedBitmap one = EncodeBitmapFile(source, {.qualityByte = 90});
        EXPECT_EQ(one.shortfall.missingRows, c.missingRows) << c.what;
        for (unsigned workers : {2u, 3u, 8u}) {
            // Worker counts from 2 to 8, including more workers than a 9-row picture can split
            // evenly.
            const EncodedBitmap several = EncodeBitmapFile(source, {.qualityByte = 90, .workers = workers});
            EXPECT_EQ(several.stream, one.stream) << c.what << ", " << workers << " workers";
            EXPECT_EQ(several.shortfall.rows, one.shortfall.rows) << c.what << ", " << workers << " workers";
            EXPECT_EQ(several.shortfall.missingRows, one.shortfall.missingRows) << c.what << ", " << workers << " workers";
        }
    }
}
