// Bitmaps the reader fills in, through the real program: pixel data that
// ends before the last row, run-length data that ends before its picture is
// full, a colour table that falls short of the indexes the pixels use.
// Each is converted as the window converts it, and never in silence: a
// warning, a count in the summary, the report's fields, and under --strict
// a failure with no target. Files the format itself lets leave pixels
// unset convert with no word.

#include "tests/support/Oracles.h"
#include "tests/cli/Converter.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>

using namespace ruvelt::test;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kRle8 = 1, kRle4 = 2; // the format's compression values

// Pixels of the 24-bit pictures.
Rgb Pixel(int x, int y)
{
    return {static_cast<std::uint8_t>(40 + x * 20), static_cast<std::uint8_t>(200 - y * 30), 90};
}

std::uint32_t Packed(int x, int y)
{
    const Rgb p = Pixel(x, y);
    return std::uint32_t{p.r} << 16 | std::uint32_t{p.g} << 8 | p.b;
}

// Colour-table entries, each index its own colour.
Rgb Colour(int i)
{
    return {static_cast<std::uint8_t>(30 + i * 11), static_cast<std::uint8_t>(250 - i * 7), static_cast<std::uint8_t>(i * 3)};
}

constexpr int kWidth = 8, kHeight = 6;
// 24 bytes a row; the file keeps two whole rows and 10 bytes of a third:
// three pixels and the blue of a fourth.
constexpr std::size_t kStride = 24, kKept = 2 * kStride + 10;

// The first `Kept` bytes of the pixel array of a bottom-up or top-down picture.
Bytes Cut24(bool topDown)
{
    Bytes file = WriteBmp({.width = kWidth, .height = topDown ? -kHeight : kHeight, .bitCount = 24,
                           .pixels = PackRows(kWidth, kHeight, 24, topDown, Packed)});
    file.resize(file.size() - kHeight * kStride + kKept);
    return file;
}

// What the window shows of such a file: the rows the file holds, the rest
// black; the row it cut short keeps its blue byte.
Rgb Shown24(bool topDown, int x, int y)
{
    const int row = topDown ? y : kHeight - 1 - y; // in the file's order
    if (row < 2 || (row == 2 && x < 3))
        return Pixel(x, y);
    if (row == 2 && x == 3)
        return {0, 0, Pixel(x, y).b};
    return {};
}

// A picture drawn from colour indexes, top row first; -1 is black.
using Grid = std::vector<std::vector<int>>;

std::function<Rgb(int, int)> Drawn(Grid grid, std::function<Rgb(int)> colour = Colour)
{
    return [grid = std::move(grid), colour = std::move(colour)](int x, int y) {
        const int index = grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        return index < 0 ? Rgb{} : colour(index);
    };
}

// The same grid as stored 8-bit rows, bottom-up.
Bytes Rows8(const Grid& grid)
{
    const int width = static_cast<int>(grid.front().size()), height = static_cast<int>(grid.size());
    return PackRows(width, height, 8, false, [&grid](int x, int y) {
        return static_cast<std::uint32_t>(grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
    });
}

Bytes Cut(Bytes file, std::size_t dropped)
{
    file.resize(file.size() - dropped);
    return file;
}

struct Case {
    const char* name;
    Bytes file;
    int width, height;
    std::function<Rgb(int, int)> shown; // as the window draws the file
    std::string missing;                // the warning's text; empty for a file the format leaves unset
    int missingRows = 0;
    int missingColours = 0;
};

// 8 x 8 pixels at 8 bits whose table declares 256 entries and writes 4,
// the pixels starting right after them: an index past 3 takes its colour
// from the pixels' own bytes, the 4 bytes at 4 * (index - 4) from the
// pixel array's start (blue, green, red).
Case PixelsInsideTheTable()
{
    Grid grid(8, std::vector<int>(8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = (x + y) % 6;
    Bytes pixels = Rows8(grid);
    pixels.resize(256 * 4 - 4 * 4, 0x5A); // the file holds as much as the whole table would take
    const Bytes file = WriteBmp({.width = 8, .height = 8, .bitCount = 8, .colorTable = ColorTable(4, Colour),
                                 .pixels = pixels});
    const std::size_t start = 14 + 40 + 4 * 4;
    const auto colour = [file, start](int index) {
        if (index < 4)
            return Colour(index);
        const std::size_t at = start + 4 * static_cast<std::size_t>(index - 4);
        return Rgb{file[at + 2], file[at + 1], file[at]};
    };
    int past = 0;
    for (const auto& row : grid)
        for (int index : row)
            past += index >= 4 ? 1 : 0;
    return {"8-bit whose pixels start inside its colour table", file, 8, 8, Drawn(grid, colour),
            "252 of 256 colour table entries missing, used by " + std::to_string(past) + " pixels", 0, 252};
}

std::vector<Case> Cases()
{
    const std::vector<Rgb> table256 = ColorTable(256, Colour), table16 = ColorTable(16, Colour);
    const auto rle = [](int bitCount, std::uint32_t compression, std::vector<Rgb> table, Bytes data) {
        const auto entries = static_cast<std::uint32_t>(table.size());
        return WriteBmp({.width = 4, .height = 3, .bitCount = bitCount, .compression = compression,
                         .colorTable = std::move(table), .colorsUsed = entries, .pixels = std::move(data)});
    };
    const Grid stored = {{0, 1, 2, 3}, {1, 1, 0, 200}};
    const Grid cutShort = {{0, 1, 0, 1}, {1, 0, 1, 0}, {1, 5, 1, 0}, {0, 0, 0, 5}};
    return {
        {"24-bit bottom-up, cut in its third row", Cut24(false), kWidth, kHeight,
         [](int x, int y) { return Shown24(false, x, y); }, "4 of 6 rows missing", 4},
        {"24-bit top-down, cut in its third row", Cut24(true), kWidth, kHeight,
         [](int x, int y) { return Shown24(true, x, y); }, "4 of 6 rows missing", 4},
        // Run-length data, bottom row first.
        {"RLE8 ending in its second row", rle(8, kRle8, table256, {4, 1, 0, 0, 2, 2}), 4, 3,
         Drawn({{-1, -1, -1, -1}, {2, 2, -1, -1}, {1, 1, 1, 1}}), "2 of 3 rows missing", 2},
        {"RLE8 ending inside an absolute run", rle(8, kRle8, table256, {0, 4, 3, 4, 5}), 4, 3,
         Drawn({{-1, -1, -1, -1}, {-1, -1, -1, -1}, {3, 4, 5, -1}}), "3 of 3 rows missing", 3},
        {"RLE4 whose delta is cut short", rle(4, kRle4, table16, {4, 0x12, 0, 0, 0, 2, 1}), 4, 3,
         Drawn({{-1, -1, -1, -1}, {-1, -1, -1, -1}, {1, 2, 1, 2}}), "2 of 3 rows missing", 2},
        {"RLE8 ending at its last pixel without an end-of-bitmap mark",
         rle(8, kRle8, table256, {4, 1, 0, 0, 4, 2, 0, 0, 4, 3}), 4, 3,
         Drawn({{3, 3, 3, 3}, {2, 2, 2, 2}, {1, 1, 1, 1}}), ""},
        {"RLE8 whose end-of-bitmap mark leaves the top rows unset", rle(8, kRle8, table256, {4, 1, 0, 1}), 4, 3,
         Drawn({{-1, -1, -1, -1}, {-1, -1, -1, -1}, {1, 1, 1, 1}}), ""},
        // Colour tables shorter than the indexes the pixels use.
        {"RLE8 with a 4-entry table its runs reach past",
         rle(8, kRle8, ColorTable(4, Colour), {4, 1, 0, 0, 2, 7, 2, 2, 0, 0, 0, 3, 9, 1, 2, 0, 1, 5, 0, 1}), 4, 3,
         Drawn({{-1, 1, 2, -1}, {-1, -1, 2, 2}, {1, 1, 1, 1}}), "252 of 256 colour table entries missing, used by 4 pixels",
         0, 252},
        {"8-bit with a 2-entry table its pixels reach past",
         WriteBmp({.width = 4, .height = 2, .bitCount = 8, .colorTable = ColorTable(2, Colour), .colorsUsed = 2,
                   .pixels = Rows8(stored)}),
         4, 2, Drawn({{0, 1, -1, -1}, {1, 1, 0, -1}}), "254 of 256 colour table entries missing, used by 3 pixels", 0,
         254},
        {"1-bit with one colour", WriteBmp({.width = 8, .height = 1, .bitCount = 1, .colorTable = ColorTable(1, Colour),
                                             .colorsUsed = 1, .pixels = {0b1010'0000, 0, 0, 0}}),
         8, 1, Drawn({{-1, 0, -1, 0, 0, 0, 0, 0}}), "1 of 2 colour table entries missing, used by 2 pixels", 0, 1},
        PixelsInsideTheTable(),
        {"4-bit with a 3-entry table no pixel reaches past",
         WriteBmp({.width = 4, .height = 1, .bitCount = 4, .colorTable = ColorTable(3, Colour), .colorsUsed = 3,
                   .pixels = {0x01, 0x22, 0, 0}}),
         4, 1, Drawn({{0, 1, 2, 2}}), ""},
        // Both at once: the rows kept reach past the table, the rows lost are colour 0.
        {"8-bit with a 2-entry table, cut after two rows",
         Cut(WriteBmp({.width = 4, .height = 4, .bitCount = 8, .colorTable = ColorTable(2, Colour), .colorsUsed = 2,
                       .pixels = Rows8(cutShort)}),
             8),
         4, 4, Drawn({{0, 0, 0, 0}, {0, 0, 0, 0}, {1, -1, 1, 0}, {0, 0, 0, -1}}),
         "2 of 4 rows missing; 254 of 256 colour table entries missing, used by 2 pixels", 2, 254},
    };
}

std::string ReportLine(const std::string& text, const std::string& source)
{
    // The report writes a name as a JSON string: a Windows name's
    // backslashes doubled.
    std::string quoted;
    for (const char c : source)
        quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
    const std::size_t at = text.find("\"source\":\"" + quoted + "\"");
    if (at == std::string::npos)
        return {};
    return text.substr(at, text.find('\n', at) - at);
}

std::string Fields(const Case& c)
{
    return "\"incomplete\":" + std::string(c.missing.empty() ? "false" : "true") +
           ",\"missing_rows\":" + std::to_string(c.missingRows) +
           ",\"missing_colours\":" + std::to_string(c.missingColours) + ",";
}

} // namespace

TEST(RuveltConvertIncomplete, ConvertsWhatTheReaderFillsInAsTheWindowDoesAndWarns)
{
    REQUIRE_PROGRAM(CjpegProgram);
    TempDir dir;
    int n = 0;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::string source = dir.Write("case" + std::to_string(n++) + ".bmp", c.file);
        const std::string target = dir.File("out.jpg");
        const ProgramResult run = RunConvert({"-q", "90", source, target});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, c.missing.empty() ? "" : "ruvelt-convert: " + source + ": warning: " + c.missing + "\n");
        EXPECT_EQ(ReadFileBytes(target), CjpegProgressive(Bmp24ForCjpeg(c.width, c.height, c.shown), 90));

        fs::remove(target);
        const ProgramResult strict = RunConvert({"--strict", source, target});
        if (c.missing.empty()) {
            EXPECT_EQ(strict.exitCode, 0) << strict.err;
            EXPECT_EQ(strict.err, "");
            EXPECT_TRUE(fs::exists(target));
        } else {
            EXPECT_EQ(strict.exitCode, 1);
            EXPECT_EQ(strict.err, "ruvelt-convert: " + source + ": " + c.missing + ", refused by --strict.\n");
            EXPECT_FALSE(fs::exists(target));
        }
        fs::remove(target);
    }
    // Standard input alike.
    const std::string input = dir.Write("input", Cut24(false));
    const ProgramResult piped = RunProgram({kConverterProgram, "-", "-"}, input);
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.err, "ruvelt-convert: -: warning: 4 of 6 rows missing\n");
}

TEST(RuveltConvertIncomplete, ABatchCountsFilledInFilesAndReportsWhatEachLacks)
{
    TempDir dir;
    const std::string out = dir.File("out"), report = dir.File("report.jsonl");
    const std::vector<Case> cases = Cases();
    std::vector<std::string> sources = {dir.Write("whole.bmp", Bmp24(kWidth, kHeight, Pixel))};
    int incomplete = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        sources.push_back(dir.Write("case" + std::to_string(i) + ".bmp", cases[i].file));
        incomplete += cases[i].missing.empty() ? 0 : 1;
    }
    std::vector<std::string> arguments = {"-v", "-q", "75", "-j", "2", "--report", report, "-o", out};
    arguments.insert(arguments.end(), sources.begin(), sources.end());
    const ProgramResult run = RunConvert(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("\n" + std::to_string(sources.size()) + " converted, " + std::to_string(incomplete) +
                           " of them incomplete, 0 skipped, 0 failed in "),
              std::string::npos)
        << run.err;
    const Bytes lines = ReadFileBytes(report);
    const std::string text(lines.begin(), lines.end());
    EXPECT_NE(ReportLine(text, sources[0]).find("\"incomplete\":false,\"missing_rows\":0,\"missing_colours\":0,"),
              std::string::npos)
        << text;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string source = sources[i + 1];
        const std::string line = ReportLine(text, source);
        EXPECT_NE(line.find("\"outcome\":\"converted\",\"message\":null,"), std::string::npos) << line;
        EXPECT_NE(line.find(Fields(cases[i])), std::string::npos) << line;
        const std::string warning = "ruvelt-convert: " + source + ": warning: " + cases[i].missing + "\n";
        EXPECT_EQ(run.err.find(warning) != std::string::npos, !cases[i].missing.empty()) << run.err;
    }

    // --strict: each filled-in file fails with what it lacks, no target; the rest convert.
    fs::remove_all(out);
    arguments.insert(arguments.begin(), "--strict");
    const ProgramResult strict = RunConvert(arguments);
    EXPECT_EQ(strict.exitCode, 1);
    const Bytes refused = ReadFileBytes(report);
    const std::string strictText(refused.begin(), refused.end());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string source = sources[i + 1];
        const std::string target = out + "/case" + std::to_string(i) + ".jpg";
        const std::string line = ReportLine(strictText, source);
        if (cases[i].missing.empty()) {
            EXPECT_TRUE(fs::exists(target));
            EXPECT_NE(line.find("\"outcome\":\"converted\""), std::string::npos) << line;
            continue;
        }
        const std::string message = cases[i].missing + ", refused by --strict.";
        EXPECT_NE(strict.err.find("ruvelt-convert: " + source + ": " + message + "\n"), std::string::npos) << strict.err;
        EXPECT_FALSE(fs::exists(target));
        EXPECT_NE(line.find("\"outcome\":\"failed\",\"message\":\"" + message + "\""), std::string::npos) << line;
        EXPECT_NE(line.find(Fields(cases[i])), std::string::npos) << line;
    }
    EXPECT_TRUE(fs::exists(out + "/whole.jpg"));
}
