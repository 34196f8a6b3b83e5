// A bitmap whose file ends before its last row, through the real program:
// converted as the window converts it, and never in silence.

#include "tests/support/Oracles.h"
#include "tests/cli/Converter.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace ruvelt::test;
namespace fs = std::filesystem;

namespace {

constexpr int Width = 8, Height = 6;
// 24 bytes a row; the file keeps two whole rows and 10 bytes of a third:
// three pixels and the blue of a fourth.
constexpr std::size_t Stride = 24, Kept = 2 * Stride + 10;

Rgb Pixel(int x, int y)
{
    return {static_cast<std::uint8_t>(40 + x * 20), static_cast<std::uint8_t>(200 - y * 30), 90};
}

std::uint32_t Packed(int x, int y)
{
    const Rgb p = Pixel(x, y);
    return std::uint32_t{p.r} << 16 | std::uint32_t{p.g} << 8 | p.b;
}

// The first `Kept` bytes of the pixel array of a bottom-up or top-down picture.
Bytes Cut(bool topDown)
{
    Bytes file = WriteBmp({.width = Width, .height = topDown ? -Height : Height, .bitCount = 24,
                           .pixels = PackRows(Width, Height, 24, topDown, Packed)});
    file.resize(file.size() - Height * Stride + Kept);
    return file;
}

// What the window shows of such a file: the rows the file holds, the rest
// black; the row it cut short keeps its blue byte.
Rgb Shown(bool topDown, int x, int y)
{
    const int row = topDown ? y : Height - 1 - y; // in the file's order
    if (row < 2 || (row == 2 && x < 3))
        return Pixel(x, y);
    if (row == 2 && x == 3)
        return {0, 0, Pixel(x, y).b};
    return {};
}

} // namespace

TEST(RuveltConvertIncomplete, ConvertsAShortFileAsTheWindowDoesAndWarns)
{
    REQUIRE_PROGRAM(CjpegProgram);
    TempDir dir;
    for (const bool topDown : {false, true}) {
        const std::string source = dir.Write(topDown ? "top-down.bmp" : "bottom-up.bmp", Cut(topDown));
        const std::string target = dir.File("out.jpg");
        const ProgramResult run = RunConvert({"-q", "90", source, target});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "ruvelt-convert: " + source + ": warning: 4 of 6 rows missing\n");
        const Bytes expected =
            CjpegProgressive(Bmp24ForCjpeg(Width, Height, [topDown](int x, int y) { return Shown(topDown, x, y); }), 90);
        EXPECT_EQ(ReadFileBytes(target), expected) << source;

        fs::remove(target);
        const ProgramResult strict = RunConvert({"--strict", source, target});
        EXPECT_EQ(strict.exitCode, 1);
        EXPECT_EQ(strict.err, "ruvelt-convert: " + source + ": 4 of 6 rows missing, refused by --strict.\n");
        EXPECT_FALSE(fs::exists(target));
    }
    // Standard input alike.
    const std::string input = dir.Write("input", Cut(false));
    const ProgramResult piped = RunProgram({ConverterProgram, "-", "-"}, input);
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.err, "ruvelt-convert: -: warning: 4 of 6 rows missing\n");
}

TEST(RuveltConvertIncomplete, ABatchCountsIncompleteFilesAndReportsTheirMissingRows)
{
    TempDir dir;
    const std::string out = dir.File("out"), report = dir.File("report.jsonl");
    const std::string whole = dir.Write("whole.bmp", Bmp24(Width, Height, Pixel));
    const std::string cut = dir.Write("cut.bmp", Cut(false));
    const ProgramResult run = RunConvert({"-v", "-q", "75", "-j", "1", "--report", report, "-o", out, whole, cut});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("ruvelt-convert: " + cut + ": warning: 4 of 6 rows missing\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\n2 converted, 1 of them incomplete, 0 skipped, 0 failed in "), std::string::npos) << run.err;
    const Bytes lines = ReadFileBytes(report);
    const std::string text(lines.begin(), lines.end());
    EXPECT_TRUE(std::regex_search(text, std::regex("\"source\":\"[^\"]*whole.bmp\".*\"outcome\":\"converted\".*"
                                                   "\"quality\":75,\"incomplete\":false,\"missing_rows\":0,\"index\":0\\}\n")))
        << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("\"source\":\"[^\"]*cut.bmp\".*\"outcome\":\"converted\".*"
                                                   "\"quality\":75,\"incomplete\":true,\"missing_rows\":4,\"index\":1\\}\n")))
        << text;
    EXPECT_TRUE(fs::exists(out + "/cut.jpg"));

    fs::remove_all(out);
    const ProgramResult strict = RunConvert({"--strict", "-j", "1", "--report", report, "-o", out, whole, cut});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_EQ(strict.err, "ruvelt-convert: " + cut + ": 4 of 6 rows missing, refused by --strict.\n");
    EXPECT_FALSE(fs::exists(out + "/cut.jpg"));
    EXPECT_TRUE(fs::exists(out + "/whole.jpg"));
    const Bytes refused = ReadFileBytes(report);
    EXPECT_TRUE(std::regex_search(std::string(refused.begin(), refused.end()),
                                  std::regex("\"outcome\":\"failed\",\"message\":\"4 of 6 rows missing, refused by "
                                             "--strict.\".*\"incomplete\":true,\"missing_rows\":4,\"index\":1\\}\n")))
        << std::string(refused.begin(), refused.end());
}
