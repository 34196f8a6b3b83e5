// A recursive run names every folder and entry it cannot take, with a
// failure line of its own, and fails: nothing of a tree is left out in
// silence.

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

using namespace ruvelt::test;
namespace fs = std::filesystem;

namespace {

const std::string kProgram = std::string(RUVELT_BIN_DIR) + "/ruvelt-convert";

Rgb Pixel(int x, int y)
{
    return {static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 30), 9};
}

// Root runs the program as nobody, for whom a folder can be closed.
std::vector<std::string> AsUser(std::vector<std::string> argv)
{
    if (::geteuid() == 0)
        argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    return argv;
}

std::vector<std::string> SortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

TEST(RuveltConvertFolderWalk, AnEntryOrFolderItCannotTakeIsAFailureLineAndTheRunFails)
{
    if (::geteuid() == 0 && !fs::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "runs as root, to walk as nobody through setpriv (package util-linux)";
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms::all);
    const fs::path tree = dir.Path() / "tree";
    fs::create_directories(tree / "open");
    fs::create_directories(tree / "closed");
    WriteFileBytes((tree / "open/photo.bmp").string(), Bmp24(4, 3, Pixel));
    WriteFileBytes((tree / "closed/hidden.bmp").string(), Bmp24(4, 3, Pixel));
    fs::create_symlink("loop.bmp", tree / "open/loop.bmp");
    for (const fs::path& folder : {tree, tree / "open"})
        fs::permissions(folder, fs::perms::all);
    fs::permissions(tree / "closed", fs::perms::none);
    const std::string out = dir.File("out");

    const ProgramResult run = RunProgram(AsUser({kProgram, "-r", "-o", out, tree.string()}));
    fs::permissions(tree / "closed", fs::perms::owner_all);

    const std::string closed = (tree / "closed").string(), loop = (tree / "open/loop.bmp").string();
    // A folder it could not read is a fault of the run.
    EXPECT_EQ(run.exitCode, 3);
    // The walk and the workers report as each finds its fault, so the two
    // lines may come in either order.
    const std::vector<std::string> expected = {
        "ruvelt-convert: " + closed + ": Cannot open file " + closed + ". (Permission denied)",
        "ruvelt-convert: " + loop + ": Cannot open file " + loop + ". (Too many levels of symbolic links)"};
    EXPECT_EQ(SortedLines(run.err), expected);
    EXPECT_TRUE(fs::is_regular_file(out + "/open/photo.jpg")) << "the rest of the tree is converted";
}
