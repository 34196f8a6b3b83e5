// ruvelt-convert as its users run it: the real program from the build.

#include "tests/support/Oracles.h"
#include "tests/cli/Converter.h"
#include "tests/imaging/bitmap/BitmapFailureCases.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "runtime/FileWrite.h"
#include "runtime/Stream.h"
#include "runtime/system/windows/ErrorText.h"

#include <windows.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>

using namespace ruvelt::test;

namespace {

// The system's words for a file, or a folder on its path, that is not
// there: the reason ruvelt-convert gives after the window's text.
std::string NoSuchFile()
{
#ifdef _WIN32
    // Asks the system for the text of ERROR_FILE_NOT_FOUND at run time instead of spelling it out,
    // so the expected line uses the same words the program prints on that machine.
    return ruvelt::system::WindowsErrorText(ERROR_FILE_NOT_FOUND);
#else
    return "No such file or directory";
#endif
}

// On POSIX a missing folder on the path and a missing file give the same text. Windows gives
// ERROR_PATH_NOT_FOUND when a folder is missing, so the two cases need separate helpers.
std::string NoSuchFolder()
{
#ifdef _WIN32
    return ruvelt::system::WindowsErrorText(ERROR_PATH_NOT_FOUND);
#else
    return "No such file or directory";
#endif
}

// Builds the pixels of the first test picture. For the 9 by 7 images used here, x reaches 8 and y
// reaches 6, so the channels peak at 160, 180 and 14. No cast wraps.
Rgb Pixel(int x, int y)
{
    return {static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 30), static_cast<std::uint8_t>(x + y)};
}

// Builds a second picture that differs from Pixel at every point. A batch that swapped two
// targets' contents would then fail the byte comparison.
Rgb Other(int x, int y)
{
    return {static_cast<std::uint8_t>(200 - y), static_cast<std::uint8_t>(x * 9), 77};
}

// cjpeg's bytes for the pixels at a quality.
Bytes Expected(const std::function<Rgb(int, int)>& pixel, int quality)
{
    // Has cjpeg encode the same 9 by 7 pixels as a progressive JPEG. The reference therefore only
    // matches sources built at 9 by 7; the 30 by 20 picture further down is never compared against
    // it.
    return CjpegProgressive(Bmp24ForCjpeg(9, 7, pixel), quality);
}

} // namespace

TEST(RuveltConvert, ConvertsOneFileAtTheQualityGiven)
{
    // Each expected JPEG comes from cjpeg, so this test depends on that program being available.
    REQUIRE_PROGRAM(CjpegProgram);
    TempDir dir;
    const std::string source = dir.Write("in.bmp", Bmp24(9, 7, Pixel));
    const struct {
        std::vector<std::string> options;
        int quality;
        std::string warning; // what a quality outside 1 to 100 becomes
    } cases[] = {
        {{}, 100, ""}, // the default
        {{"--quality", "75"}, 75, ""},
        {{"-q", "40"}, 40, ""},
        {{"--quality=300"}, 44, "quality 300 is read as 44"},
        {{"-q", "-1"}, 100, "quality -1 is read as 100"}, // a value that looks like an option is still the value
        {{"-q", " x10"}, 16, ""},
        {{"-q", "0"}, 1, "quality 0 is read as 1"},
        {{"-q", "$FF"}, 100, "quality $FF is read as 100"},
        {{"-q", "$12C"}, 44, "quality $12C is read as 44"},
        {{"-q", "007"}, 7, ""},
    };
    // Every case writes to the same out.jpg. Each case's bytes are checked before the next run
    // overwrites the file.
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.options;
        // The options come first and then SOURCE and TARGET, because the single-file form takes
        // exactly those two positional names.
        arguments.insert(arguments.end(), {source, dir.File("out.jpg")});
        const ProgramResult run = RunConvert(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // An out-of-range quality still converts with exit code 0. Its only trace is one warning
        // line on standard error. The expected values fit reading the number modulo 256 and then
        // clamping it to 1..100: 300 and $12C both give 44, $FF and -1 (255) give 100, and 0 gives
        // 1.
        EXPECT_EQ(run.err, c.warning.empty() ? "" : "ruvelt-convert: warning: " + c.warning + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(ReadFileBytes(dir.File("out.jpg")), Expected(Pixel, c.quality)) << c.quality;
    }
}

// Each failure must print exactly one line on standard error and nothing on standard output, and
// must leave no target behind.
TEST(RuveltConvert, ReportsAFailureOnOneLineAndWritesNoTarget)
{
    TempDir dir;
    const std::string good = dir.Write("good.bmp", Bmp24(9, 7, Pixel));
    // A zero-byte source is not caught by the bitmap checks further down. Its message is the JPEG
    // library's numbered error with the library's own text in parentheses.
    const std::string empty = dir.Write("empty.bmp", {});
    const std::string target = dir.File("out.jpg");
    // 1 for a source the reader refuses, 3 for a fault of the run.
    const struct {
        std::vector<std::string> arguments;
        std::string line;
        int status;
    } cases[] = {
        {{dir.File("missing.bmp"), target}, "Cannot open file " + dir.File("missing.bmp") + ". (" + NoSuchFile() + ")", 3},
        {{empty, target}, "JPEG error #32. (Empty JPEG image (DNL not supported))", 1}, // libjpeg's text added
        {{good, dir.File("none/out.jpg")},
         "Cannot create file " + dir.File("none/out.jpg") + ". (" + NoSuchFolder() + ")", 3},
#ifndef _WIN32
        {{good, "/dev/full"}, "Stream write error. (No space left on device)", 3},
#endif
    };
    // The missing-folder case writes to none/out.jpg, not to target. The existence check on target
    // therefore only shows that no stray out.jpg appeared.
    for (const auto& c : cases) {
        const ProgramResult run = RunConvert(c.arguments);
        EXPECT_EQ(run.exitCode, c.status) << c.line;
        EXPECT_EQ(run.err, "ruvelt-convert: " + c.line + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(std::filesystem::exists(target)) << c.line;
    }
}

// Each check of the bitmap reader names itself after the window's text.
TEST(RuveltConvert, SaysWhichCheckRefusedABitmap)
{
    TempDir dir;
    // A plan with no pixels gets rows filled with one repeated byte. The absolute height is used
    // because a negative height marks top-down rows, and the row count is the same either way.
    const auto bitmap = [](BmpSpec plan) {
        if (plan.pixels.empty())
            plan.pixels = FilledRows(plan.width, plan.height < 0 ? -plan.height : plan.height, plan.bitCount, 0x40);
        return WriteBmp(plan);
    };
    // Truncates a copy of a valid file. Every check before the cut then passes, and the read that
    // hits the end is the one reported.
    const auto cut = [](Bytes bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    // Starts from a well-formed 2 by 2 bitmap and overwrites only its first two bytes with the
    // JPEG start-of-image marker. The signature check is the only thing that fails.
    Bytes jpeg = bitmap({.width = 2, .height = 2});
    jpeg[0] = 0xFF;
    jpeg[1] = 0xD8;
    // An 8-bit bitmap with a full 256-entry colour table. Its headers and table give the "cut
    // short" cases a known layout to truncate at fixed offsets.
    const Bytes palette = bitmap({.width = 2, .height = 2, .bitCount = 8,
                                  .colorTable = ColorTable(256, [](int i) { return Rgb{std::uint8_t(i), 0, 0}; })});
    const std::vector<Rgb> grey16 = ColorTable(16, [](int i) { return Rgb{std::uint8_t(i * 17), std::uint8_t(i * 17), std::uint8_t(i * 17)}; });
    // Only BI_RGB needs no constant. Compression 4, used in a case below, is passed as a bare
    // number.
    constexpr std::uint32_t kRle8 = 1, kRle4 = 2, kBitFields = 3; // the format's compression values
    // The two prefixes are the reader's window texts. Each expected line adds the check's own
    // detail and then the closing parenthesis.
    const std::string invalid = "Bitmap image is not valid. (";
    const std::string cutShort = "Stream read error. (";
    // The cut sizes trace through the layout: 10 bytes is less than the 14-byte file header. 16 is
    // 14 plus 2 of the info header's 4-byte size field. 34 leaves 20 of the 40 info-header bytes.
    // 60 is 6 bytes past the 54-byte headers, short of three 4-byte masks. 54+14 holds three whole
    // 4-byte palette entries.
    const struct {
        const char* name;
        Bytes file;
        std::string line;
    } cases[] = {
        {"a JPEG named .bmp", jpeg, invalid + "first bytes FF D8, not \"BM\")"},
        {"planes 2", bitmap({.width = 2, .height = 2, .planes = 2}), invalid + "planes 2, not 1)"},
        {"a 20-byte info header", bitmap({.width = 2, .height = 2, .headerSize = 20}),
         invalid + "info header size 20, neither 12 nor 40 or more)"},
        {"3 bits a pixel", bitmap({.width = 2, .height = 2, .bitCount = 3}), invalid + "bit count 3 with BI_RGB)"},
        {"RLE8 of 4 bits", bitmap({.width = 2, .height = 2, .bitCount = 4, .compression = kRle8, .colorTable = grey16}),
         invalid + "bit count 4 with BI_RLE8)"},
        {"RLE4 top-down", bitmap({.width = 2, .height = -2, .bitCount = 4, .compression = kRle4, .colorTable = grey16}),
         invalid + "BI_RLE4 stored top-down)"},
        {"bit fields of 24 bits",
         bitmap({.width = 2, .height = 2, .compression = kBitFields, .masks = {{0xFF0000, 0xFF00, 0xFF}}}),
         invalid + "bit count 24 with BI_BITFIELDS)"},
        {"bit fields in a 44-byte header",
         bitmap({.width = 2, .height = 2, .bitCount = 16, .compression = kBitFields, .headerSize = 44}),
         invalid + "BI_BITFIELDS without masks in a 44-byte header)"},
        {"JPEG compression", bitmap({.width = 2, .height = 2, .compression = 4}), invalid + "compression 4)"},
        {"width 0", bitmap({.width = 0, .height = 2}), invalid + "width 0)"},
        {"width -5", bitmap({.width = -5, .height = 2, .pixels = Bytes(16, 0)}), invalid + "width -5)"},
        {"height 0", bitmap({.width = 2, .height = 0}), invalid + "height 0)"},
        {"the pixels inside the header", bitmap({.width = 2, .height = 2, .pixelOffset = 12}),
         invalid + "pixel data offset 12 inside the header, which ends at 54)"},
        {"10 bytes", cut(jpeg, 10), cutShort + "file of 10 bytes, shorter than the 14-byte file header)"},
        {"16 bytes", cut(palette, 16), cutShort + "the info header's size field is cut short)"},
        {"an info header cut short", cut(palette, 34), cutShort + "info header of 40 bytes, 20 of them there)"},
        {"masks cut short",
         cut(bitmap({.width = 2, .height = 2, .bitCount = 16, .compression = kBitFields,
                     .masks = {{0xF800, 0x07E0, 0x001F}}}),
             60),
         cutShort + "the bit masks after the header are cut short)"},
        {"a colour table cut short", cut(palette, 54 + 14), cutShort + "colour table of 256 entries, 3 of them there)"},
    };
    // Every case writes refused.bmp under the same name and checks the same target. A case that
    // wrongly wrote out.jpg would be caught at once, not hidden by a later case.
    const std::string target = dir.File("out.jpg");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult run = RunConvert({dir.Write("refused.bmp", c.file), target});
        // A file the reader refuses exits with 1, never 3. This test expects 3 only for faults of
        // the run, such as a missing file.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "ruvelt-convert: " + c.line + "\n");
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}

// Every file of the reader's failure table is refused with the window's
// text and, after it, the check that refused.
TEST(RuveltConvert, SaysWhyForEveryFileTheReaderRefuses)
{
    TempDir dir;
    const std::string target = dir.File("out.jpg");
    // The table's detail texts are not repeated here. The loop checks that the window text of each
    // case's kind opens the line. The regex then requires exactly one line, ending in ". (" plus a
    // detail with no parentheses or newlines, then ")".
    for (const FailureCase& c : FailureCases()) {
        SCOPED_TRACE(c.name);
        const ProgramResult run = RunConvert({dir.Write("refused.bmp", c.file), target});
        EXPECT_EQ(run.exitCode, 1);
        const std::string start = "ruvelt-convert: " + std::string(MessageOf(c.kind)) + ". (";
        EXPECT_EQ(run.err.substr(0, start.size()), start) << run.err;
        EXPECT_TRUE(std::regex_match(run.err, std::regex(R"re([^\n]*\. \([^()\n]+\)\n)re"))) << run.err;
        EXPECT_FALSE(std::filesystem::exists(target));
    }
}

// Five sources on three workers, at quality 90, into an existing folder. The folder has to exist
// before the run here; this test does not show whether the program would create it.
TEST(RuveltConvert, ConvertsEachSourceIntoTheOutputFolder)
{
    REQUIRE_PROGRAM(CjpegProgram);
    TempDir dir;
    const std::string out = dir.File("out");
    std::filesystem::create_directory(out);
    std::vector<std::string> arguments = {"--jobs", "3", "-q", "90", "--output-dir", out};
    // Names with several dots or none, and more files than workers.
    const std::pair<std::string, std::string> files[] = {
        {"photo.bmp", "photo.jpg"}, {"holiday.v2.BMP", "holiday.v2.jpg"}, {"plain", "plain.jpg"},
        {"a.bmp", "a.jpg"},         {"b.dib", "b.jpg"},
    };
    // Even indexes get Pixel and odd ones get Other. A target written from the wrong source then
    // differs in bytes, not only in name.
    for (std::size_t i = 0; i < std::size(files); ++i)
        arguments.push_back(dir.Write(files[i].first, Bmp24(9, 7, i % 2 ? Other : Pixel)));
    const ProgramResult run = RunConvert(arguments);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "") << "no progress line unless on a terminal";
    for (std::size_t i = 0; i < std::size(files); ++i)
        EXPECT_EQ(ReadFileBytes(out + "/" + files[i].second), Expected(i % 2 ? Other : Pixel, 90)) << files[i].first;
}

TEST(RuveltConvert, ABatchReportsEachFailedSourceAndConvertsTheRest)
{
    TempDir dir;
    const std::string out = dir.File("out");
    std::filesystem::create_directory(out);
    const std::string good = dir.Write("good.bmp", Bmp24(9, 7, Pixel));
    // Fifteen bytes that do not start with "BM", so the signature check refuses the file before
    // any size check.
    const std::string bad = dir.Write("bad.bmp", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'b', 'i', 't', 'm', 'a', 'p', '!', '!', '!'});
    const std::string missing = dir.File("missing.bmp");
    // In a batch each failure line names its source before the message, unlike the single-file
    // form. The exit code takes the worst outcome: a missing source (3) outranks a refused one
    // (1).
    const ProgramResult run = RunConvert({"-o", out, "-j", "2", bad, good, missing});
    EXPECT_EQ(run.exitCode, 3) << "a missing source is a fault of the run";
    // The lines come in the order the workers finish.
    EXPECT_NE(run.err.find("ruvelt-convert: " + bad + ": Bitmap image is not valid. (first bytes 6E 6F, not \"BM\")\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("ruvelt-convert: " + missing + ": Cannot open file " + missing + ". (" + NoSuchFile() + ")\n"),
              std::string::npos)
        << run.err;
    // Exactly two lines: the good source adds no output of its own when it converts.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    EXPECT_TRUE(std::filesystem::exists(out + "/good.jpg"));
    EXPECT_FALSE(std::filesystem::exists(out + "/bad.jpg"));
    EXPECT_FALSE(std::filesystem::exists(out + "/missing.jpg"));
}

// first, second and third all map to out/x.jpg, whatever their folder or extension. first is also
// listed a second time. Only the first claim on a target is converted; every later claim gets its
// own line.
TEST(RuveltConvert, ABatchConvertsOnlyTheFirstOfSourcesThatShareATarget)
{
    REQUIRE_PROGRAM(CjpegProgram);
    TempDir dir;
    const std::string out = dir.File("out");
    for (const char* folder : {"out", "a", "b", "c"})
        std::filesystem::create_directory(dir.File(folder));
    const std::string first = dir.Write("a/x.bmp", Bmp24(9, 7, Pixel));
    const std::string second = dir.Write("b/x.bmp", Bmp24(9, 7, Other));
    const std::string third = dir.Write("c/x", Bmp24(9, 7, Other)); // no extension, the same name
    const std::string alone = dir.Write("b/y.bmp", Bmp24(9, 7, Other));
    // The target path is built with the filesystem's separator, as it appears in the program's
    // message on either platform.
    const std::string target = (std::filesystem::path(out) / "x.jpg").string();
    // The same file twice, too; and more workers than sources left.
    const ProgramResult run = RunConvert({"-o", out, "-j", "4", "-q", "90", first, second, alone, third, first});
    // Refused claims on a shared target count as failed sources (exit 1), not as faults of the
    // run. The run still converts y.bmp.
    EXPECT_EQ(run.exitCode, 1);
    for (const std::string& later : {second, third, first}) {
        const std::string line = "ruvelt-convert: " + later + ": " + target + " is already the target of " + first + ".\n";
        EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
    }
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 3) << run.err;
    // Even with four workers racing, x.jpg must hold Pixel, the first source's picture. A later
    // claim must never overwrite it.
    EXPECT_EQ(ReadFileBytes(target), Expected(Pixel, 90)) << "the first source's picture, not a later one's";
    EXPECT_EQ(ReadFileBytes(out + "/y.jpg"), Expected(Other, 90));
    // Exactly two entries, x.jpg and y.jpg. No temporary or partial file is left in the output
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 2);
}

TEST(RuveltConvert, ShowsProgressOnATerminal)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows has a console in place of a terminal: cli_console_tests reads the progress from its screen";
#endif
    TempDir dir;
    const std::string out = dir.File("out");
    std::filesystem::create_directory(out);
    const std::string one = dir.Write("one.bmp", Bmp24(9, 7, Pixel));
    const std::string two = dir.Write("two.bmp", Bmp24(30, 20, Other));
    const std::string bad = dir.Write("bad.bmp", Bytes{'B', 'M'});
    // One worker keeps the sources in command-line order, so the bad two-byte file fails last.
    // Standard error is attached to a pseudo-terminal so that the progress line is drawn.
    const ProgramResult run = RunProgramWithTerminalStderr({kConverterProgram, "-o", out, "-j", "1", one, two, bad});
    EXPECT_EQ(run.exitCode, 1);
    // The line starts with nothing done and is drawn again, at most a few
    // times a second, so the lines between depend on the machine's speed;
    // a failure takes its place and it is drawn anew below. The terminal
    // turns "\n" into "\r\n".
    EXPECT_TRUE(run.err.starts_with("\r0/3 files (0%), 0 B read, 0 B written\033[K")) << run.err;
    // A failure first clears the progress line with "\r\033[K" and then prints its message as a
    // full line. Progress is redrawn beneath it.
    const std::string failure = "\r\033[Kruvelt-convert: " + bad + ": Stream read error. (file of 2 bytes, shorter than the 14-byte file header)\r\n";
    EXPECT_NE(run.err.find(failure), std::string::npos) << run.err;
    // The sizes in decimal units: 2,144 bytes read, what the two JPEGs hold written.
    const std::regex ending("\r3/3 files \\(100%\\), 2\\.14 kB read, [0-9.]+ (B|kB) written\033\\[K\r\n"
                            "2 converted, 0 skipped, 1 failed in [0-9.]+ m?s \\([0-9.]+ files/s, [0-9.]+ [kM]?B/s\\)\r\n$");
    // regex_search with "$" ties the pattern to the very end of the output, after any number of
    // intermediate redraws.
    EXPECT_TRUE(std::regex_search(run.err, ending)) << run.err;
    EXPECT_EQ(std::filesystem::file_size(one) + std::filesystem::file_size(two), 2144u);
}

TEST(RuveltConvert, RefusesACommandLineItCannotUse)
{
    TempDir dir;
    const std::string source = dir.Write("in.bmp", Bmp24(2, 2, Pixel));
    // Each command line is malformed in its own way: wrong count of names, unknown options, a
    // missing or bad value, batch-only options without --output-dir, or shards outside 1..N. None
    // of them may touch a file.
    const std::vector<std::string> cases[] = {
        {},
        {source},
        {source, dir.File("a.jpg"), dir.File("b.jpg")},
        {"--bogus", source, dir.File("a.jpg")},
        {"-x", source, dir.File("a.jpg")},
        {source, dir.File("a.jpg"), "-q"},
        {"--jobs", "2", source, dir.File("a.jpg")}, // jobs without an output folder
        {"--jobs", "0", "-o", dir.Path().string(), source},
        {"--jobs", "two", "-o", dir.Path().string(), source},
        {"--jobs=", "-o", dir.Path().string(), source},
        {"-j", "-3", "-o", dir.Path().string(), source},
        {"-o", dir.Path().string()},  // no source
        {"--output-dir=", source},
        {"-r", source, dir.File("a.jpg")}, // the options of a batch without one
        {"--update", source, dir.File("a.jpg")},
        {"--report", dir.File("r.jsonl"), source, dir.File("a.jpg")},
        {"--shard", "1/2", source, dir.File("a.jpg")},
        {"--files-from", source, dir.File("a.jpg")},
        {"-o", dir.Path().string(), "--files-from="},
        {"-o", dir.Path().string(), "--report=", source},
        {"-o", dir.Path().string(), "--null", source}, // no list
        {"-o", dir.Path().string(), "-"},              // standard input is one file
        {"-o", dir.Path().string(), "--files-from"},
        {"-o", dir.Path().string(), "--shard", "0/3", source},
        {"-o", dir.Path().string(), "--shard", "4/3", source},
        {"-o", dir.Path().string(), "--shard", "1/0", source},
        {"-o", dir.Path().string(), "--shard", "2", source},
        {"-o", dir.Path().string(), "--shard=1/2/3", source},
        {"-o", dir.Path().string(), "--shard", "1/1000001", source},
        {"-o", dir.Path().string(), "--shard", " 1/2", source},
        {"-q", "abc", source, dir.File("a.jpg")}, // the quality is read before any file
        {"-q", "", dir.File("missing.bmp"), dir.File("a.jpg")},
        {"-n", "-o", dir.Path().string(), "--report", dir.File("r.jsonl"), source}, // a dry run writes nothing
    };
    // A usage error exits with 2. It prints its reason and the --help hint, two lines on standard
    // error, and nothing on standard output.
    for (const auto& arguments : cases) {
        const ProgramResult run = RunConvert(arguments);
        EXPECT_EQ(run.exitCode, 2) << testing::PrintToString(arguments);
        EXPECT_TRUE(run.err.starts_with("ruvelt-convert: ")) << run.err;
        EXPECT_TRUE(run.err.ends_with("\nTry 'ruvelt-convert --help' for more information.\n")) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // The folder still holds only in.bmp. No case created a.jpg, b.jpg, r.jsonl or any other file
    // before refusing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "nothing was written";
}

TEST(RuveltConvert, AnswersHelpAndVersionOnStandardOutput)
{
    const ProgramResult help = RunConvert({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: ruvelt-convert [OPTION]... SOURCE TARGET\n"
                                     "       ruvelt-convert [OPTION]... --output-dir DIR SOURCE...\n"))
        << help.out;
    EXPECT_EQ(help.err, "");
    // The help text must mention each batch option. Only the presence of each string is checked,
    // not its wording or order.
    for (const char* option : {"--recursive", "--files-from FILE", "--null", "--update", "--shard K/N", "--report FILE",
                               "--dry-run", "--quiet", "--verbose", "--no-clobber", "--strict", "--keep-metadata",
                               "--by-size", "--base DIR", "--check-reports REPORT..."})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // As a Windows user asks for it: alone, "/?" can mean nothing else.
    const ProgramResult asked = RunConvert({"/?"});
    EXPECT_EQ(asked.exitCode, 0);
    EXPECT_EQ(asked.out, help.out);
    EXPECT_EQ(asked.err, "");
    const ProgramResult version = RunConvert({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.starts_with("ruvelt-convert 0.1.1.1\n")) << version.out;
    EXPECT_EQ(version.err, "");
}

TEST(RuveltConvert, NeedsNoQtLibrary)
{
#ifdef _WIN32
    GTEST_SKIP() << "the Windows build links statically; scripts/test-windows checks the DLLs it imports";
#endif
    // ldd lists the shared libraries the binary loads. libjpeg must appear in that list, and no Qt
    // library may appear.
    if (!std::filesystem::exists("/usr/bin/ldd"))
        GTEST_SKIP() << "ldd is missing";
    const ProgramResult run = RunProgram({"/usr/bin/ldd", kConverterProgram});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("libjpeg"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("libQt"), std::string::npos) << run.out;
}

#ifdef _WIN32
TEST(RuveltConvert, TakesNamesOutsideTheCodePageFromItsCommandLine)
{
    REQUIRE_PROGRAM(CjpegProgram);
    // Cyrillic, CJK and a character that UTF-16 spells as a surrogate pair:
    // no code page holds them all, so they reach the program only wide.
    const std::string name = "\xd0\x96\xe6\x97\xa5\xe6\x9c\xac\xf0\x9f\x98\x80";
    TempDir dir;
    const std::string folder = dir.Path().string() + "\\";
    const std::string source = folder + name + ".bmp", target = folder + name + ".jpg";
    // The helper takes the UTF-8 name and writes a file that TempDir's narrow names could not
    // hold.
    ruvelt::WriteWholeFile(source, Bmp24(9, 7, Pixel));

    const ProgramResult single = RunConvert({"-q", "75", source, target});
    EXPECT_EQ(single.exitCode, 0) << single.err;
    ruvelt::TFileStream written(target);
    EXPECT_EQ(written.ReadAll(), Expected(Pixel, 75));

    // A batch names its targets after the sources, and a walk enters a
    // folder of such a name.
    const std::string out = folder + "out", walked = folder + "walked";
    // The batch names its target after the source's last component, so the output folder gets the
    // same non-code-page name with .jpg.
    const ProgramResult batch = RunConvert({"-q", "75", "-o", out, source});
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    ruvelt::TFileStream batched(out + "\\" + name + ".jpg");
    EXPECT_EQ(batched.ReadAll(), Expected(Pixel, 75));
    // A report of such a name, which names the source as it is spelled.
    const std::string report = folder + name + ".jsonl";
    const ProgramResult reported = RunConvert({"-q", "75", "-o", folder + "reported", "--report", report, source});
    EXPECT_EQ(reported.exitCode, 0) << reported.err;
    const Bytes lines = ruvelt::TFileStream(report).ReadAll();
    // The report is a JSON-lines file. The source name must appear exactly as spelled, followed
    // directly by the "target" field.
    EXPECT_NE(std::string(lines.begin(), lines.end()).find(name + ".bmp\",\"target\""), std::string::npos);
    const std::string inner = folder + name;
    // Building the path from a u8string makes the library decode the bytes as UTF-8, not as the
    // ANSI code page. The wide string passed to CreateDirectoryW then names the folder exactly.
    ASSERT_TRUE(::CreateDirectoryW(std::filesystem::path(std::u8string(inner.begin(), inner.end())).c_str(), nullptr));
    ruvelt::WriteWholeFile(inner + "\\" + name + ".bmp", Bmp24(9, 7, Pixel));
    // The recursive walk over the temp folder enters the folder with the wide name, and the output
    // keeps that folder in the tree. Only the nested file's target is checked here.
    const ProgramResult deep = RunConvert({"-q", "75", "-r", "-o", walked, folder});
    EXPECT_EQ(deep.exitCode, 0) << deep.err;
    ruvelt::TFileStream found(walked + "\\" + name + "\\" + name + ".jpg");
    EXPECT_EQ(found.ReadAll(), Expected(Pixel, 75));

    // A missing source with that name must come back intact in the message, showing the name
    // survives the round trip to the error text.
    const ProgramResult missing = RunConvert({folder + name + ".gif", target});
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_EQ(missing.err, "ruvelt-convert: Cannot open file " + folder + name + ".gif. (" + NoSuchFile() + ")\n");
}
#endif

#ifdef _WIN32
namespace {

// Writes a file of any name (UTF-8), which TempDir's narrow names cannot hold.
std::string WriteNamed(const std::string& name, const Bytes& bytes)
{
    // Returns the name so that a call can be used in place like TempDir::Write.
    ruvelt::WriteWholeFile(name, bytes);
    return name;
}

std::wstring WideName(const std::string& name)
{
    // The u8string constructor makes the path decode the bytes as UTF-8. Using wstring() then
    // gives the UTF-16 form that the wide Win32 calls expect.
    return std::filesystem::path(std::u8string(name.begin(), name.end())).wstring();
}

// A name no code page holds whole.
const std::string kName = "\xd0\x96\xe6\x97\xa5\xe6\x9c\xac\xf0\x9f\x98\x80";

const Bytes kNotABitmap = {'n', 'o', 't', ' ', 'a', ' ', 'b', 'i', 't', 'm', 'a', 'p', '!', '!', '!'};

} // namespace

TEST(RuveltConvert, ExpandsTheWildcardsOfASourceInTheOrderOfTheNames)
{
    TempDir dir;
    const std::string folder = dir.Path().string();
    // None is a bitmap: each matched file fails with a line of its own,
    // which names it as the program formed the name, in the order taken.
    for (const char* name : {"b.bmp", "A.BMP", "c.dib", "photo.bmpx", "plain", "hidden.bmp",
                             "\xd0\x96.bmp"})
        WriteNamed(folder + "\\" + name, kNotABitmap);
    // Hidden, so the cases below can show that wildcard expansion leaves hidden files out even
    // when their names match.
    ASSERT_TRUE(::SetFileAttributesW(WideName(folder + "\\hidden.bmp").c_str(), FILE_ATTRIBUTE_HIDDEN));
    // A folder whose name the pattern matches, with a bitmap inside.
    ASSERT_TRUE(::CreateDirectoryW(WideName(folder + "\\sub.bmp").c_str(), nullptr));
    WriteNamed(folder + "\\sub.bmp\\d.bmp", kNotABitmap);
    const std::string cyrillic = "\xd0\x96.bmp";
    const struct {
        std::string pattern;
        bool recursive;
        std::vector<std::string> names;
    } cases[] = {
        {folder + "\\*.bmp", false, {"\\A.BMP", "\\b.bmp", "\\" + cyrillic}}, // no folder, nothing hidden, not .bmpx
        {folder + "/?.BMP", false, {"/A.BMP", "/b.bmp", "/" + cyrillic}},     // any case; "?" one character
        {folder + "\\*.*", false, {"\\A.BMP", "\\b.bmp", "\\c.dib", "\\photo.bmpx", "\\plain", "\\" + cyrillic}},
        {folder + "\\p*x", false, {"\\photo.bmpx"}},
        // The folder walked in its place among the names.
        {folder + "\\*.bmp", true, {"\\A.BMP", "\\b.bmp", "\\sub.bmp\\d.bmp", "\\" + cyrillic}},
    };
    for (const auto& c : cases) {
        // One worker so the failure lines come out in expansion order. The output folder is never
        // created, because every source fails.
        std::vector<std::string> arguments = {"-j", "1", "-o", folder + "\\out", c.pattern};
        if (c.recursive)
            arguments.insert(arguments.begin(), "-r");
        const ProgramResult run = RunConvert(arguments);
        EXPECT_EQ(run.exitCode, 1) << c.pattern;
        std::string expected;
        for (const std::string& name : c.names)
            expected += "ruvelt-convert: " + folder + name + ": Bitmap image is not valid. (first bytes 6E 6F, not \"BM\")\n";
        EXPECT_EQ(run.err, expected) << c.pattern;
    }
}

TEST(RuveltConvert, TakesASourceWithEitherSeparatorOrAsAPatternOfOneFile)
{
    REQUIRE_PROGRAM(CjpegProgram);
    TempDir dir;
    const std::string folder = dir.Path().string();
    ASSERT_TRUE(::CreateDirectoryW(WideName(folder + "\\sub").c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(WideName(folder + "\\my.pics").c_str(), nullptr));
    for (const char* name : {"\\sub\\a.bmp", "\\sub\\b.bmp", "\\sub\\c.dib", "\\my.pics\\photo"})
        WriteNamed(folder + name, Bmp24(9, 7, Pixel));
    const std::string target = folder + "\\out.jpg";
    const struct {
        std::string source;
        int exitCode;
        std::string err; // empty: converted, cjpeg's bytes
    } cases[] = {
        {folder + "\\sub\\a.bmp", 0, ""},
        {folder + "/sub/a.bmp", 0, ""},
        {folder + "\\sub/?.dib", 0, ""},
        {folder + "/sub\\*.bmp", 2,
         "ruvelt-convert: " + folder + "/sub\\*.bmp names 2 files; a TARGET takes one SOURCE (--output-dir takes many)\n"},
        // The system's reason follows in parentheses; a source that is not
        // there is a fault of the run.
        {folder + "\\sub\\none*.bmp", 3, "ruvelt-convert: Cannot open file " + folder + "\\sub\\none*.bmp. ("},
        // A wildcard in a folder's name is no pattern.
        {folder + "\\s*\\a.bmp", 3, "ruvelt-convert: Cannot open file " + folder + "\\s*\\a.bmp. ("},
    };
    for (const auto& c : cases) {
        // The target is removed before each case, so a file left by the previous case cannot
        // satisfy the check that this case converted or wrote nothing.
        std::filesystem::remove(target);
        const ProgramResult run = RunConvert({"-q", "75", c.source, target});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.source;
        if (c.err.empty()) {
            EXPECT_EQ(run.err, "") << c.source;
            EXPECT_EQ(ReadFileBytes(target), Expected(Pixel, 75)) << c.source;
        } else {
            // Only the start is compared, because the system's reason in parentheses depends on
            // what the open reported.
            EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
            EXPECT_FALSE(std::filesystem::exists(target)) << c.source;
        }
    }
    // A batch names each target after the last component, whichever
    // separator ends the folder part and whatever dots the folders have.
    const ProgramResult batch = RunConvert(
        {"-q", "75", "-o", folder + "\\out", folder + "/sub/a.bmp", folder + "\\sub\\c.dib", folder + "/my.pics/photo"});
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    for (const char* name : {"a.jpg", "c.jpg", "photo.jpg"})
        EXPECT_EQ(ReadFileBytes(folder + "\\out\\" + name), Expected(Pixel, 75)) << name;
}

// The files below folder, by their paths relative to it (UTF-8, "\\").
std::set<std::string> FilesBelow(const std::string& folder)
{
    // Paths come back relative to folder, in UTF-8 with "\\", matching how the expected sets are
    // written.
    std::set<std::string> files;
    const std::filesystem::path root = WideName(folder);
    // A missing folder gives an empty set rather than letting recursive_directory_iterator throw.
    // A run that wrote nothing then fails as an unequal comparison.
    if (!std::filesystem::exists(root))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file()) {
            const std::u8string relative = std::filesystem::relative(entry.path(), root).u8string();
            files.insert(std::string(relative.begin(), relative.end()));
        }
    return files;
}

TEST(RuveltConvert, ConvertsAnArchiveWithEveryBatchOptionOnWindows)
{
    REQUIRE_PROGRAM(CjpegProgram);
    TempDir dir;
    const std::string folder = dir.Path().string();
    const std::string archive = folder + "\\archive";
    const std::string deep = archive + "\\scans\\" + kName;
    for (const std::string& made : {archive, archive + "\\scans", deep})
        ASSERT_TRUE(::CreateDirectoryW(WideName(made).c_str(), nullptr)) << made;
    WriteNamed(archive + "\\top.bmp", Bmp24(9, 7, Pixel));
    WriteNamed(archive + "\\scans\\page 01.BMP", Bmp24(9, 7, Other));
    WriteNamed(deep + "\\x.dib", Bmp24(9, 7, Pixel));
    // A non-bitmap file inside the tree. The expected set leaves it out, so -r must pass over it
    // without making a target or failing the run.
    WriteNamed(archive + "\\scans\\readme.txt", {'h', 'i'});
    // The tree below the archive must be mirrored in the output. Each extension, .BMP or .dib,
    // becomes .jpg.
    const std::set<std::string> all = {"top.jpg", "scans\\page 01.jpg", "scans\\" + kName + "\\x.jpg"};

    // The tree kept; a second --update run writes nothing and says so.
    const std::string out = folder + "\\out", report = folder + "\\report.jsonl";
    const ProgramResult first = RunConvert({"-r", "-u", "-o", out, archive});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(FilesBelow(out), all);
    // No -q is given, so the default quality of 100 applies, as in the first test's default case.
    EXPECT_EQ(ReadFileBytes(out + "\\scans\\page 01.jpg"), Expected(Other, 100));
    // Recorded so the second --update run can be shown to leave an up-to-date target untouched,
    // not rewrite it with equal bytes.
    const auto written = std::filesystem::last_write_time(WideName(out + "\\top.jpg"));
    const ProgramResult second = RunConvert({"-r", "-u", "--report", report, "-o", out, archive});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(std::filesystem::last_write_time(WideName(out + "\\top.jpg")), written);
    const Bytes lines = ReadFileBytes(report);
    const std::string text(lines.begin(), lines.end());
    std::size_t skipped = 0;
    // Counts occurrences of the skipped outcome. Moving at one past each match keeps find from
    // returning the same position again.
    for (std::size_t at = 0; (at = text.find("\"outcome\":\"skipped\"", at)) != std::string::npos; ++at)
        ++skipped;
    // The run's first and last lines, and one for each source.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;
    EXPECT_EQ(skipped, 3u) << text;

    // Two shards: disjoint, and together the whole run.
    std::set<std::string> shards[2];
    // Each shard writes to its own folder, so its output set can be compared on its own.
    for (int k = 0; k < 2; ++k) {
        const std::string part = folder + "\\shard" + std::to_string(k + 1);
        const ProgramResult run = RunConvert({"-r", "--shard", std::to_string(k + 1) + "/2", "-o", part, archive});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        shards[k] = FilesBelow(part);
    }
    std::set<std::string> both = shards[0];
    both.insert(shards[1].begin(), shards[1].end());
    EXPECT_EQ(both, all);
    // The union equals all and the sizes add up to all's size, so no target was written by both
    // shards.
    EXPECT_EQ(shards[0].size() + shards[1].size(), all.size());

    // Lists as Windows writes them: lines ending in CR LF, in UTF-8 with or
    // without a byte-order mark (Notepad) or in UTF-16 with one (Windows
    // PowerShell's ">").
    const std::string listed = archive + "\\top.bmp\r\n" + deep + "\\x.dib\r\n";
    const std::wstring wide = WideName(listed);
    Bytes utf16 = {0xFF, 0xFE};
    for (const wchar_t unit : wide)
        utf16.insert(utf16.end(), {static_cast<std::uint8_t>(unit & 0xFF), static_cast<std::uint8_t>(unit >> 8)});
    Bytes utf8Marked = {0xEF, 0xBB, 0xBF};
    utf8Marked.insert(utf8Marked.end(), listed.begin(), listed.end());
    const struct {
        const char* encoding;
        Bytes list;
    } lists[] = {
        {"UTF-8", Bytes(listed.begin(), listed.end())},
        {"UTF-8 with its mark", utf8Marked},
        {"UTF-16 with its mark", utf16},
    };
    for (const auto& c : lists) {
        const std::string list = folder + "\\list.txt", listedOut = folder + "\\listed";
        // The listed folder is cleared before each encoding, so targets left by an earlier list
        // cannot make a later one pass.
        std::filesystem::remove_all(WideName(listedOut));
        WriteNamed(list, c.list);
        const ProgramResult fromList = RunConvert({"-o", listedOut, "--files-from", list});
        EXPECT_EQ(fromList.exitCode, 0) << c.encoding << ": " << fromList.err;
        EXPECT_EQ(fromList.err, "") << c.encoding;
        // The names come from a list, not a walk, so the targets land flat in the output folder,
        // named after the last component only.
        EXPECT_EQ(FilesBelow(listedOut), (std::set<std::string>{"top.jpg", "x.jpg"})) << c.encoding;
    }
}
#else
TEST(RuveltConvert, LeavesWildcardsToTheShell)
{
    REQUIRE_PROGRAM(CjpegProgram);
    TempDir dir;
    // A name the shell passed on as it is: the file of that name, no other.
    const std::string literal = dir.Write("x*.bmp", Bmp24(9, 7, Pixel));
    dir.Write("xy.bmp", Bmp24(9, 7, Other));
    const ProgramResult run = RunConvert({"-q", "75", literal, dir.File("out.jpg")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(dir.File("out.jpg")), Expected(Pixel, 75));
    // Nothing is named z?.bmp. The "?" must stay literal, and the open fails with exit code 3.
    const ProgramResult none = RunConvert({"-q", "75", dir.File("z?.bmp"), dir.File("none.jpg")});
    EXPECT_EQ(none.exitCode, 3);
    EXPECT_EQ(none.err, "ruvelt-convert: Cannot open file " + dir.File("z?.bmp") + ". (" + NoSuchFile() + ")\n");
}
#endif
