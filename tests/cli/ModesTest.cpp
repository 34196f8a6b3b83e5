// ruvelt-convert's modes through the real program: --dry-run, --quiet,
// --verbose, --no-clobber, a target that is one of the run's sources, and
// the progress line fitted to the terminal.

#include "tests/support/Oracles.h"
#include "tests/cli/Converter.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

using namespace ruvelt::test;
namespace fs = std::filesystem;

namespace {

// The casts wrap any value past 255, which the 200 x 150 pictures of the progress test reach; that
// is well defined for an unsigned target type.
Rgb Pixel(int x, int y)
{
    return {static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 30), static_cast<std::uint8_t>(x + y)};
}

// 9 x 7 at 24 bits is 27 bytes a row, padded to 28; times 7 rows that is 196 bytes, and with the
// 54 header bytes the file is the 250 B the verbose lines show.
Bytes Picture()
{
    return Bmp24(9, 7, Pixel);
}

// Joins with the platform's separator, so an expected name is spelled as the program prints it.
std::string Joined(const std::string& folder, const std::string& name)
{
    return (fs::path(folder) / name).string();
}

// text matched as it stands inside a regular expression (a Windows path's
// backslashes among it).
std::string Literal(const std::string& text)
{
    // Puts a backslash before each regular-expression metacharacter, "$&" being the whole match:
    // "a.b(1)" becomes "a\.b\(1\)".
    return std::regex_replace(text, std::regex(R"([\\^$.|?*+()\[\]{}])"), R"(\$&)");
}

} // namespace

TEST(RuveltConvertModes, ADryRunNamesWhatARunWouldConvertAndWritesNothing)
{
    TempDir dir;
    const std::string out = dir.File("out");
    for (const char* folder : {"a", "b"})
        fs::create_directory(dir.File(folder));
    const std::string first = dir.Write("a/x.bmp", Picture()), second = dir.Write("b/x.bmp", Picture());
    const std::string fresh = dir.Write("y.bmp", Picture()), done = dir.Write("z.bmp", Picture());
    // A real run first, so z.jpg exists; each dry run must then leave out z.bmp (already
    // converted, or a target that exists) and must not touch that file's time.
    ASSERT_EQ(RunConvert({"-o", out, done}).exitCode, 0);
    const fs::file_time_type written = fs::last_write_time(Joined(out, "z.jpg"));
    const struct {
        std::vector<std::string> options;
        std::string out;
        std::string err;
        int exitCode;
    } cases[] = {
        // The same-target rule and --update judged as a run judges them.
        {{"-n", "-u"}, first + " -> " + Joined(out, "x.jpg") + "\n" + fresh + " -> " + Joined(out, "y.jpg") + "\n",
         "ruvelt-convert: " + second + ": " + Joined(out, "x.jpg") + " is already the target of " + first + ".\n", 1},
        {{"--dry-run", "--no-clobber"}, first + " -> " + Joined(out, "x.jpg") + "\n" + fresh + " -> " + Joined(out, "y.jpg") + "\n",
         "ruvelt-convert: " + second + ": " + Joined(out, "x.jpg") + " is already the target of " + first + ".\n", 1},
        // Every second source from the first: the first, the third.
        {{"-n", "--shard", "1/2"}, first + " -> " + Joined(out, "x.jpg") + "\n" + fresh + " -> " + Joined(out, "y.jpg") + "\n",
         "", 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.options;
        // Sources in this order: first and second both map to x.jpg, so second is refused as a run
        // would refuse it.
        arguments.insert(arguments.end(), {"-o", out, first, second, fresh, done});
        const ProgramResult run = RunConvert(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << testing::PrintToString(c.options);
        EXPECT_EQ(run.out, c.out) << testing::PrintToString(c.options);
        EXPECT_EQ(run.err, c.err) << testing::PrintToString(c.options);
        // Only z.jpg: a dry run creates no target, even with no refusal.
        EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 1) << "only the earlier run's target";
        EXPECT_EQ(fs::last_write_time(Joined(out, "z.jpg")), written);
    }
    // The two-name form also prints its pair and writes nothing.
    const ProgramResult single = RunConvert({"-n", fresh, dir.File("single.jpg")});
    EXPECT_EQ(single.exitCode, 0);
    EXPECT_EQ(single.out, fresh + " -> " + dir.File("single.jpg") + "\n");
    EXPECT_FALSE(fs::exists(dir.File("single.jpg")));
}

TEST(RuveltConvertModes, NoClobberLeavesAnExistingTargetAloneAndCountsItSkipped)
{
    TempDir dir;
    const std::string out = dir.File("out");
    fs::create_directory(out);
    const Bytes kept = {'o', 'l', 'd'};
    // Three bytes that are no JPEG, so any overwrite shows in the comparison below.
    WriteFileBytes(Joined(out, "x.jpg"), kept);
    const std::string x = dir.Write("x.bmp", Picture()), y = dir.Write("y.bmp", Picture());
    const std::string report = dir.File("report.jsonl");
    const ProgramResult run = RunConvert({"--no-clobber", "-v", "--report", report, "-o", out, x, y});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(Joined(out, "x.jpg")), kept);
    EXPECT_TRUE(fs::exists(Joined(out, "y.jpg")));
    const Bytes lines = ReadFileBytes(report);
    const std::string text(lines.begin(), lines.end());
    const std::size_t line = text.find("x.bmp\",\"target\":");
    ASSERT_NE(line, std::string::npos) << text;
    // The skipped outcome must come before the end of x.bmp's own report line, not on a later
    // line.
    EXPECT_LT(text.find("x.jpg\",\"outcome\":\"skipped\"", line), text.find('\n', line)) << text;
    EXPECT_NE(run.err.find("1 converted, 1 skipped, 0 failed in "), std::string::npos) << run.err;

    // The two-name form alike.
    const ProgramResult single = RunConvert({"--no-clobber", y, Joined(out, "x.jpg")});
    EXPECT_EQ(single.exitCode, 0);
    EXPECT_EQ(single.err, "");
    EXPECT_EQ(ReadFileBytes(Joined(out, "x.jpg")), kept);
}

TEST(RuveltConvertModes, ABatchRefusesATargetThatIsOneOfItsSources)
{
    TempDir dir;
    const std::string out = dir.File("out");
    fs::create_directory(out);
    // A bitmap that happens to be named .jpg, in the output folder, and a
    // bitmap whose target it is.
    const std::string named = dir.Write("out/photo.jpg", Picture());
    const std::string photo = dir.Write("photo.bmp", Picture());
    const std::string other = dir.Write("other.bmp", Picture());
    // The list file holds the bitmap's path, as its one entry.
    const std::string list = dir.Write("list", Bytes(named.begin(), named.end()));
    const std::string target = Joined(out, "photo.jpg");
    const struct {
        const char* how;
        std::vector<std::string> arguments;
    } cases[] = {
        {"as arguments", {"-j", "1", "-o", out, photo, other, named}},
        {"from a list", {"-j", "1", "-o", out, photo, other, "--files-from", list}},
        {"spelled another way", {"-j", "1", "-o", out + "/../out", photo, other, named}},
    };
    for (const auto& c : cases) {
        const ProgramResult run = RunConvert(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.how;
        EXPECT_NE(run.err.find("ruvelt-convert: " + photo + ": "), std::string::npos) << c.how << run.err;
        EXPECT_NE(run.err.find(" is one of this run's sources.\n"), std::string::npos) << c.how << run.err;
        // Two lines only, one of them the refusal.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << c.how << run.err;
        // The refused target was the bitmap itself; it must keep its bytes.
        EXPECT_EQ(ReadFileBytes(named), Picture()) << c.how << ": the source is still the bitmap";
        EXPECT_TRUE(fs::exists(Joined(out, "other.jpg"))) << c.how;
    }
    // The two-name form keeps the window's rule: the source, read whole
    // first, is replaced.
    const ProgramResult single = RunConvert({named, named});
    EXPECT_EQ(single.exitCode, 0) << single.err;
    EXPECT_NE(ReadFileBytes(named), Picture());
}

TEST(RuveltConvertModes, QuietKeepsOnlyFailuresAndWarningsAndVerboseNamesEachFile)
{
    TempDir dir;
    const std::string out = dir.File("out");
    const std::string good = dir.Write("good.bmp", Picture());
    // A 2-byte file: shorter than the 14-byte file header, so it fails on reading.
    const std::string bad = dir.Write("bad.bmp", Bytes{'B', 'M'});
    const std::string refusal = ": Stream read error. (file of 2 bytes, shorter than the 14-byte file header)";
    const std::string failure = "ruvelt-convert: " + bad + refusal + "\n";
    const std::string warning = "ruvelt-convert: warning: quality 0 is read as 1\n";
#ifndef _WIN32
    // Under a terminal, the terminal turns each "\n" into "\r\n"; quiet keeps only the warning and
    // the failure, with no summary.
    const ProgramResult quiet = RunProgramWithTerminalStderr({kConverterProgram, "--quiet", "-q", "0", "-j", "1", "-o", out, good, bad});
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_EQ(quiet.err, "ruvelt-convert: warning: quality 0 is read as 1\r\nruvelt-convert: " + bad + refusal + "\r\n");
#endif
    fs::remove_all(out);
    const ProgramResult verbose = RunConvert({"-v", "-q", "0", "-j", "1", "-o", out, good, bad});
    EXPECT_EQ(verbose.exitCode, 1);
    // The failure may come before or after good's line, so the pattern takes it optionally at both
    // places; the count of five lines below makes it appear exactly once.
    const std::string quoted = Literal(failure);
    const std::regex lines(warning + "ruvelt-convert: 1 job at a time \\(--jobs\\)\n(" + quoted + ")?" + Literal(good) +
                           " -> " + Literal(Joined(out, "good.jpg")) +
                           " \\(250 B -> [0-9]+ B, [0-9.]+ m?s\\)\n(" + quoted + ")?" +
                           "1 converted, 0 skipped, 1 failed in [0-9.]+ m?s \\([0-9.]+ files/s, [0-9.]+ [kM]?B/s\\)\n");
    EXPECT_TRUE(std::regex_match(verbose.err, lines)) << verbose.err;
    // Warning, jobs line, good's line, the failure and the summary.
    EXPECT_EQ(std::count(verbose.err.begin(), verbose.err.end(), '\n'), 5) << verbose.err;

    // The two-name form names its one file under --verbose as well.
    const ProgramResult single = RunConvert({"--verbose", good, dir.File("single.jpg")});
    EXPECT_EQ(single.exitCode, 0);
    EXPECT_TRUE(std::regex_match(single.err, std::regex(Literal(good) + " -> " + Literal(dir.File("single.jpg")) +
                                                        " \\(250 B -> [0-9]+ B, [0-9.]+ m?s\\)\n")))
        << single.err;
}

#ifndef _WIN32
TEST(RuveltConvertModes, TheProgressLineFitsTheTerminalsWidth)
{
    TempDir dir;
    std::vector<std::string> arguments = {kConverterProgram, "-j", "1", "-o", dir.File("out")};
    // Each picture is 200 x 3 = 600 bytes a row, no padding, times 150 rows plus 54 header bytes,
    // so 90054 bytes; the five make 450270, shown as "450 kB read".
    for (int i = 0; i < 5; ++i)
        arguments.push_back(dir.Write("f" + std::to_string(i) + ".bmp", Bmp24(200, 150, Pixel)));
    // A narrow, a middle and a wide terminal; the line has to shrink to fit each.
    for (const unsigned short columns : std::initializer_list<unsigned short>{20, 40, 132}) {
        fs::remove_all(dir.File("out"));
        const ProgramResult run = RunProgramWithTerminalStderr(arguments, columns);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // Every drawing of the line, between "\r" and the clearing of the rest.
        const std::string summary = run.err.substr(run.err.rfind("\r\n", run.err.size() - 3) + 2);
        std::istringstream drawings(run.err.substr(0, run.err.size() - summary.size()));
        std::string drawing;
        int drawn = 0;
        // Pieces that are empty or a lone "\n" are left over from "\r\n" line ends, not drawings.
        while (std::getline(drawings, drawing, '\r')) {
            if (drawing.empty() || drawing == "\n")
                continue;
            ++drawn;
            // Each drawing ends with ESC [K, three bytes that clear the rest of the line; the text
            // before them must be narrower than the terminal, so it never wraps.
            ASSERT_TRUE(drawing.ends_with("\033[K")) << drawing;
            EXPECT_LT(drawing.size() - 3, columns) << drawing;
            // At 20 columns the " files (" part may be dropped.
            EXPECT_TRUE(drawing.find(" files (") != std::string::npos || columns < 20) << drawing;
        }
        EXPECT_GE(drawn, 2) << run.err;
        const std::string last = run.err.substr(0, run.err.size() - summary.size());
        // Below 40 columns the final drawing may leave out the bytes read.
        EXPECT_NE(last.find(columns >= 40 ? "5/5 files (100%), 450 kB read" : "5/5 files (100%)"), std::string::npos)
            << last;
        EXPECT_TRUE(summary.starts_with("5 converted, 0 skipped, 0 failed in ")) << summary;
    }
}
#endif
