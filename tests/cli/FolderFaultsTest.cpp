// A recursive run over folders and entries that cannot be taken, through the
// real program: each is a failure line and a report line, and the run's
// status is not 0; nothing is left out in silence.

#include "tests/support/Oracles.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

using namespace ruvelt::test;
namespace fs = std::filesystem;

namespace {

// The program is run directly, without an executable suffix, since these tests use symbolic links
// and setpriv.
const std::string kProgram = std::string(RUVELT_BIN_DIR) + "/ruvelt-convert";

Rgb Pixel(int x, int y)
{
    return {static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 30), 5};
}

// Text turns the report's bytes into a string, so the expected lines can be searched with find.
std::string Text(const Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}

} // namespace

TEST(RuveltConvertFolderFaults, ALoopOfLinksIsAFailureLineAndAReportLine)
{
    TempDir dir;
    const std::string tree = dir.File("tree"), out = dir.File("out"), report = dir.File("report.jsonl");
    fs::create_directory(tree);
    dir.Write("tree/a.bmp", Bmp24(4, 3, Pixel));
    // loop.bmp points at itself, so opening it fails with too many levels of symbolic links.
    fs::create_symlink("loop.bmp", tree + "/loop.bmp");
    fs::create_symlink("nowhere.bmp", tree + "/broken.bmp"); // a link to nothing is no bitmap
    // A single job keeps one worker.
    const ProgramResult run = RunProgram({kProgram, "-r", "-j", "1", "--report", report, "-o", out, tree});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.err, "ruvelt-convert: " + tree + "/loop.bmp: Cannot open file " + tree +
                           "/loop.bmp. (Too many levels of symbolic links)\n");
    const std::string lines = Text(ReadFileBytes(report));
    EXPECT_EQ(lines.find("broken.bmp"), std::string::npos) << lines;
    // A source that could not be opened has a null target in its report line.
    EXPECT_NE(lines.find("{\"source\":\"" + tree + "/loop.bmp\",\"target\":null,\"outcome\":\"failed\""),
              std::string::npos)
        << lines;
    // The loop does not stop the run; a.jpg is still converted.
    EXPECT_TRUE(fs::exists(out + "/a.jpg"));
}

TEST(RuveltConvertFolderFaults, AFolderThatCannotBeReadIsAFailureLineAndAReportLine)
{
    // Only root can switch to nobody through setpriv. Root itself would list the locked folder, so
    // it cannot run the program as itself here.
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs the program as nobody, which needs root (root itself reads every folder)";
    const std::string setpriv = "/usr/bin/setpriv";
    if (!fs::exists(setpriv))
        GTEST_SKIP() << "setpriv (util-linux) is missing";
    TempDir dir;
    const std::string tree = dir.File("tree"), out = dir.File("out"), report = dir.File("report.jsonl");
    fs::create_directories(tree + "/locked");
    fs::create_directories(tree + "/open");
    dir.Write("tree/locked/hidden.bmp", Bmp24(4, 3, Pixel));
    dir.Write("tree/open/seen.bmp", Bmp24(4, 3, Pixel));
    fs::create_directory(out);
    // nobody may pass through everything and write the output, but not list
    // the locked folder.
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    // The output folder is opened to every user, so nobody can write seen.jpg into it.
    fs::permissions(out, fs::perms::all);
    fs::permissions(tree + "/locked", fs::perms::none);
    // --report - sends the report lines to standard output, which is why run.out is searched
    // below.
    const ProgramResult run = RunProgram({setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups", kProgram,
                                          "-r", "-j", "1", "--report", "-", "-o", out, tree});
    // The owner's rights come back right after the run, before any check, so a failed expectation
    // does not leave the folder closed.
    fs::permissions(tree + "/locked", fs::perms::owner_all);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.err, "ruvelt-convert: " + tree + "/locked: Cannot open file " + tree +
                           "/locked. (Permission denied)\n");
    // The report line for the unreadable folder has a null target and repeats the same message as
    // the failure line on standard error.
    EXPECT_NE(run.out.find("{\"source\":\"" + tree + "/locked\",\"target\":null,\"outcome\":\"failed\",\"message\":"
                           "\"Cannot open file " + tree + "/locked. (Permission denied)\""),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"source\":\"" + tree + "/open/seen.bmp\",\"target\":\"" + out +
                           "/open/seen.jpg\",\"outcome\":\"converted\""),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(fs::exists(out + "/open/seen.jpg"));
    // No output folder is made for a source folder that could not be listed.
    EXPECT_FALSE(fs::exists(out + "/locked"));
}
