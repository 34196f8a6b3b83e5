// --keep-metadata through the real program, read back by exiftool and
// ImageMagick: a version 5 bitmap's resolution becomes the JFIF density, its
// embedded colour profile an ICC profile, and a linked profile is named and
// left alone.

#include "tests/support/Oracles.h"
#include "tests/support/Process.h"
#include "tests/support/Sanitizer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

using namespace ruvelt::test;
namespace fs = std::filesystem;

namespace {

const std::string kProgram = std::string(RUVELT_BIN_DIR) + "/ruvelt-convert" RUVELT_EXE_SUFFIX;
const std::string kExiftool = "/usr/bin/exiftool";
// ImageMagick's own programs, whatever else is on the PATH.
const std::string kIdentify = "/usr/bin/identify";
const std::string kConvert = "/usr/bin/convert";
// A real profile from Ghostscript's data, which the suite installs.
const std::string kSrgb = "/usr/share/color/icc/ghostscript/srgb.icc";

constexpr int kWidth = 8, kHeight = 6;

Rgb Pixel(int x, int y)
{
    return {static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 40), 128};
}

// A 24-bit bottom-up bitmap with a version 5 header: its resolution, and
// after the pixels its profile, embedded ("MBED") or a linked file's name
// ("LINK").
Bytes V5Bitmap(std::int32_t pixelsPerMetre, std::string_view kind, const Bytes& profile)
{
    Bytes pixels;
    for (int y = kHeight - 1; y >= 0; --y)
        for (int x = 0; x < kWidth; ++x)
            pixels.insert(pixels.end(), {Pixel(x, y).b, Pixel(x, y).g, Pixel(x, y).r});
    Bytes file = {'B', 'M'};
    const std::uint32_t offset = 14 + 124;
    Put32(file, offset + static_cast<std::uint32_t>(pixels.size() + profile.size()));
    Put32(file, 0);
    Put32(file, offset);
    for (const std::uint32_t field : {124u, std::uint32_t{kWidth}, std::uint32_t{kHeight}})
        Put32(file, field);
    Put16(file, 1);
    Put16(file, 24);
    for (const std::uint32_t field : {0u, static_cast<std::uint32_t>(pixels.size()),
                                      static_cast<std::uint32_t>(pixelsPerMetre), static_cast<std::uint32_t>(pixelsPerMetre),
                                      0u, 0u, 0u, 0u, 0u, 0u})
        Put32(file, field); // compression, size, resolution, colours, masks
    file.insert(file.end(), kind.rbegin(), kind.rend()); // four characters, little-endian
    file.resize(file.size() + 36 + 12);                // end points, gamma
    for (const std::uint32_t field : {4u, static_cast<std::uint32_t>(124 + pixels.size()),
                                      static_cast<std::uint32_t>(profile.size()), 0u})
        Put32(file, field); // intent, profile offset and size, reserved
    file.insert(file.end(), pixels.begin(), pixels.end());
    file.insert(file.end(), profile.begin(), profile.end());
    return file;
}

std::string OutputOf(const std::vector<std::string>& argv)
{
    const ProgramResult run = RunProgram(argv);
    EXPECT_EQ(run.exitCode, 0) << argv.front() << run.err;
    return run.out;
}

// The oracles are Linux programs; a Windows build's tests under Wine
// cannot start them.
bool Missing([[maybe_unused]] const std::string& program)
{
#ifdef _WIN32
    return true;
#else
    return !fs::exists(program);
#endif
}

} // namespace

TEST(RuveltConvertMetadata, KeepsTheDensityAndTheEmbeddedProfileAsOtherReadersSeeThem)
{
    if (Missing(kExiftool) || Missing(kIdentify) || Missing(kConvert) || Missing(kSrgb))
        GTEST_SKIP() << "needs exiftool (libimage-exiftool-perl), ImageMagick and Ghostscript's sRGB profile";
    TempDir dir;
    const Bytes profile = ReadFileBytes(kSrgb);
    const struct {
        std::int32_t pixelsPerMetre;
        std::string exif;     // exiftool's unit, x and y, a line each
        std::string magick;   // ImageMagick's reading of the JPEG
    } cases[] = {
        {11811, "inches\n300\n300\n", "300 300 PixelsPerInch"}, // 300 dpi: whole dots per inch
        {2835, "inches\n72\n72\n", "72 72 PixelsPerInch"},
        {1234, "cm\n12\n12\n", "12 12 PixelsPerCentimeter"}, // 31.34 dpi: per centimetre
    };
    for (const auto& c : cases) {
        const std::string source = dir.Write("scan.bmp", V5Bitmap(c.pixelsPerMetre, "MBED", profile));
        const std::string target = dir.File("scan.jpg");
        const ProgramResult run = RunProgram({kProgram, "--keep-metadata", source, target});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(OutputOf({kExiftool, "-s3", "-JFIF:ResolutionUnit", "-JFIF:XResolution", "-JFIF:YResolution", target}),
                  c.exif);
        EXPECT_EQ(OutputOf({kIdentify, "-format", "%x %y %U", target}), c.magick);
        // The profile's bytes, as exiftool takes them out of the JPEG and as
        // ImageMagick takes them out of the bitmap and out of the JPEG.
        const std::string fromJpeg = OutputOf({kExiftool, "-b", "-ICC_Profile", target});
        EXPECT_EQ(Bytes(fromJpeg.begin(), fromJpeg.end()), profile);
        EXPECT_EQ(OutputOf({kConvert, source, "icc:-"}), OutputOf({kConvert, target, "icc:-"}));
        EXPECT_EQ(OutputOf({kExiftool, "-s3", "-ICC_Profile:ProfileDescription", target}),
                  OutputOf({kExiftool, "-s3", "-ProfileDescription", kSrgb}));
    }
}

TEST(RuveltConvertMetadata, ByDefaultWritesTheWindowsBytes)
{
    REQUIRE_PROGRAM(CjpegProgram);
    TempDir dir;
    const Bytes profile(200, 7);
    const std::string source = dir.Write("scan.bmp", V5Bitmap(11811, "MBED", profile));
    const ProgramResult run = RunProgram({kProgram, "-q", "90", source, dir.File("scan.jpg")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(dir.File("scan.jpg")), CjpegProgressive(Bmp24ForCjpeg(kWidth, kHeight, Pixel), 90));
}

TEST(RuveltConvertMetadata, NamesALinkedProfileAndOpensNoFile)
{
    if (Missing(kExiftool))
        GTEST_SKIP() << "needs exiftool (libimage-exiftool-perl)";
    TempDir dir;
    // A linked profile in the folder itself, which must stay unread.
    const std::string linked = dir.Write("linked.icc", ReadFileBytes(Missing(kSrgb) ? kProgram : kSrgb));
    const std::string name = linked;
    Bytes stored(name.begin(), name.end());
    stored.push_back(0);
    const std::string source = dir.Write("scan.bmp", V5Bitmap(11811, "LINK", stored));
    const std::string out = dir.File("out"), report = dir.File("report.jsonl");
    const ProgramResult run = RunProgram({kProgram, "--keep-metadata", "--report", report, "-o", out, source});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "ruvelt-convert: " + source + ": warning: the colour profile is linked to " + name +
                           ", which is not opened\n");
    const Bytes line = ReadFileBytes(report);
    EXPECT_NE(std::string(line.begin(), line.end())
                  .find("\"density\":{\"x\":300,\"y\":300,\"unit\":\"dpi\"},\"icc_profile\":\"linked, not opened\",\"index\":0}\n"),
              std::string::npos)
        << std::string(line.begin(), line.end());
    EXPECT_EQ(OutputOf({kExiftool, "-s3", "-ICC_Profile:all", out + "/scan.jpg"}), "");
    EXPECT_EQ(OutputOf({kExiftool, "-s3", "-JFIF:XResolution", out + "/scan.jpg"}), "300\n");
#ifndef _WIN32
    // The files the program opens, as strace sees them: the source, not the profile.
    const std::string strace = "/usr/bin/strace", log = dir.File("opened");
    if (Missing(strace))
        GTEST_SKIP() << "strace is missing: which files were opened is not checked";
    std::vector<std::string> argv = {strace, "-f", "-e", "trace=open,openat,openat2", "-o", log};
    // LeakSanitizer cannot work under a tracer.
    if (kAddressSanitizer)
        argv.insert(argv.end(), {"-E", "ASAN_OPTIONS=detect_leaks=0"});
    argv.insert(argv.end(), {kProgram, "--keep-metadata", source, dir.File("traced.jpg")});
    const ProgramResult traced = RunProgram(argv);
    ASSERT_EQ(traced.exitCode, 0) << traced.err;
    const Bytes opened = ReadFileBytes(log);
    const std::string calls(opened.begin(), opened.end());
    EXPECT_NE(calls.find(source), std::string::npos) << calls;
    EXPECT_EQ(calls.find("linked.icc"), std::string::npos) << calls;
#endif
}
