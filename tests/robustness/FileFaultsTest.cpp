// Faults of the file system around a conversion, through ruvelt-convert and
// the convert pipeline: full disks, sources that go away or are no files,
// names too long, folders that refuse a file. Each run ends promptly with
// the program's own message, and no target is created or changed unless the
// conversion succeeded.

#include "tests/robustness/ChildProcess.h"

#include "imaging/conversion/Convert.h"
#include "imaging/picture/Picture.h"
#include "runtime/Exception.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ruvelt;
using namespace ruvelt::test;
namespace fs = std::filesystem;

namespace {

const std::string kConvertProgram = std::string(RUVELT_BIN_DIR) + "/ruvelt-convert";
const Bytes kOld{'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};

Rgb Pixel(int x, int y)
{
    return {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5), static_cast<std::uint8_t>(x ^ y)};
}

// Every file below the folder with its content (folders and special files
// as a mark), to compare before and after a run.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().string();
        if (entry.is_regular_file()) {
            const Bytes bytes = ReadFileBytes(name);
            files[name] = std::string(bytes.begin(), bytes.end());
        } else {
            files[name] = entry.is_directory() ? "<folder>" : "<special>";
        }
    }
    return files;
}

ChildOutcome Convert(const std::string& source, const std::string& target)
{
    return RunProgramInChild({kConvertProgram, source, target}, {0, 30});
}

// The command line's line: the window's text, and the system's reason.
std::string CannotOpen(const std::string& name, const std::string& reason)
{
    return "ruvelt-convert: " + ErrorBoxText(FailureMessage(Failure::CannotOpenFile, {name})) + " (" + reason + ")\n";
}

std::string CannotCreate(const std::string& name, const std::string& reason)
{
    return "ruvelt-convert: " + ErrorBoxText(FailureMessage(Failure::CannotCreateFile, {name})) + " (" + reason +
           ")\n";
}

// A privileged user may read and write anywhere: as root, the command runs
// as nobody.
std::vector<std::string> AsUnprivileged(std::vector<std::string> argv)
{
    if (::geteuid() == 0)
        argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    return argv;
}

bool UnprivilegedCanRunTheProgram()
{
    return RunProgramInChild(AsUnprivileged({kConvertProgram, "--version"}), {0, 30}).Exited(0);
}

// What the convert pipeline says, or "converted".
std::string EngineOutcome(const std::string& source, const std::string& target)
{
    try {
        ConvertBitmapFile(source, "100", target);
        return "converted";
    } catch (const Exception& e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    }
}

} // namespace

TEST(FileFaults, SourcesAndTargetsThatCannotServeFailAtOnceAndChangeNothing)
{
    TempDir dir;
    const std::string source = dir.Write("photo.bmp", Bmp24(16, 16, Pixel));
    const std::string target = dir.Write("target.jpg", kOld);
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string longName = dir.File(std::string(300, 'n') + ".bmp");
    const std::string longTarget = dir.File(std::string(300, 't') + ".jpg");
    std::string deepTarget = dir.Path().string();
    while (deepTarget.size() < 4200)
        deepTarget += "/" + std::string(200, 'd');
    deepTarget += "/x.jpg";

    const std::string notAFile = "not a regular file";
    // A process without a controlling terminal cannot open /dev/tty at all.
    const int ttyFd = ::open("/dev/tty", O_RDONLY | O_NONBLOCK | O_NOCTTY);
    const std::string tty = ttyFd >= 0 ? notAFile : ErrnoText(errno);
    if (ttyFd >= 0)
        ::close(ttyFd);
    const struct {
        const char* name;
        std::string source, target, said;
    } cases[] = {
        {"a full device as the target", source, "/dev/full",
         "ruvelt-convert: Stream write error. (No space left on device)\n"},
        {"a FIFO without a writer as the source", fifo, target, CannotOpen(fifo, notAFile)},
        {"an endless device as the source", "/dev/zero", target, CannotOpen("/dev/zero", notAFile)},
        {"a terminal-like device as the source", "/dev/tty", target, CannotOpen("/dev/tty", tty)},
        {"a folder as the source", dir.Path().string(), target, CannotOpen(dir.Path().string(), "Is a directory")},
        {"a source name longer than a file name may be", longName, target, CannotOpen(longName, "File name too long")},
        {"a target name longer than a file name may be", source, longTarget,
         CannotCreate(longTarget, "File name too long")},
        {"a target path longer than a path may be", source, deepTarget, CannotCreate(deepTarget, "File name too long")},
        {"a FIFO without a reader as the target", source, fifo, CannotCreate(fifo, "No such device or address")},
        {"a folder as the target", source, dir.Path().string(), CannotCreate(dir.Path().string(), "Is a directory")},
    };
    const auto before = Snapshot(dir.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildOutcome run = Convert(c.source, c.target);
        EXPECT_TRUE(run.Exited(3)) << run.Describe();
        EXPECT_EQ(run.output, c.said);
        EXPECT_EQ(Snapshot(dir.Path()), before) << "a target was created or changed";
    }
}

// The window loads the source, then converts it: in between, the file may
// be deleted or replaced by a folder. The conversion reads the name afresh
// and fails as a missing file does.
TEST(FileFaults, ASourceGoneOrReplacedByAFolderAfterItsLoadCannotBeOpened)
{
    TempDir dir;
    const std::string source = dir.Write("photo.bmp", Bmp24(8, 8, Pixel));
    const std::string target = dir.Write("target.jpg", kOld);
    TPicture preview;
    preview.LoadFromFile(source);
    ASSERT_NE(preview.Graphic(), nullptr);

    ASSERT_TRUE(fs::remove(source));
    EXPECT_EQ(EngineOutcome(source, target), "EFOpenError: Cannot open file " + source);
    EXPECT_EQ(ReadFileBytes(target), kOld);

    fs::create_directory(source);
    EXPECT_EQ(EngineOutcome(source, target), "EFOpenError: Cannot open file " + source);
    EXPECT_EQ(ReadFileBytes(target), kOld);
    EXPECT_EQ(fs::directory_entry(source).is_directory(), true);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 2) << "no temporary file is left";
}

// The source named as its own target, by its name or by another way to the
// same file: it has been read whole before the target is written, so it
// becomes the JPEG of what it held, and a link to it stays a link.
TEST(FileFaults, TheSourceAsItsOwnTargetBecomesItsJpeg)
{
    TempDir dir;
    const Bytes picture = Bmp24(16, 16, Pixel);
    const std::string copy = dir.Write("copy.bmp", picture);
    ASSERT_TRUE(Convert(copy, dir.File("expected.jpg")).Exited(0));
    const Bytes expected = ReadFileBytes(dir.File("expected.jpg"));
    ASSERT_GT(expected.size(), 100u);

    const std::string source = dir.File("photo.bmp");
    fs::create_symlink(source, dir.File("link.bmp"));
    const struct {
        const char* name;
        std::string target;
    } cases[] = {
        {"its own name", source},
        {"a name through the folder itself", (dir.Path() / "." / "photo.bmp").string()},
        {"a symbolic link to it", dir.File("link.bmp")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(source, picture);
        const ChildOutcome run = Convert(source, c.target);
        EXPECT_TRUE(run.Exited(0)) << run.Describe();
        EXPECT_EQ(ReadFileBytes(source), expected);
        EXPECT_TRUE(fs::is_symlink(dir.File("link.bmp")));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 4) << "no temporary file is left";
    }
}

// Names as long as the window's dialogs return (259 characters) work; the
// folder's permission alone decides whether a target can be made in it.
TEST(FileFaults, AFolderWithoutWritePermissionRefusesTheTarget)
{
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string source = dir.Write("photo.bmp", Bmp24(8, 8, Pixel));
    ASSERT_EQ(::chmod(source.c_str(), 0644), 0);
    const std::string locked = dir.File("locked");
    ASSERT_TRUE(fs::create_directory(locked));
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    const std::string refused = locked + "/photo.jpg";

    std::string longest = dir.File("");
    longest += std::string(259 - longest.size() - 4, 'l') + ".jpg";
    ASSERT_EQ(longest.size(), 259u);
    EXPECT_TRUE(Convert(source, longest).Exited(0));
    EXPECT_TRUE(fs::is_regular_file(longest));

    if (!UnprivilegedCanRunTheProgram())
        GTEST_SKIP() << "runs as root, and nobody cannot run " << kConvertProgram;
    const std::vector<std::string> argv = AsUnprivileged({kConvertProgram, source, refused});
    const auto before = Snapshot(dir.Path());
    const ChildOutcome run = RunProgramInChild(argv, {0, 30});
    EXPECT_TRUE(run.Exited(3)) << run.Describe();
    EXPECT_EQ(run.output, CannotCreate(refused, "Permission denied"));
    EXPECT_EQ(Snapshot(dir.Path()), before);
}

// A source the user may not read says so.
TEST(FileFaults, ASourceTheUserMayNotReadSaysPermissionDenied)
{
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    const std::string source = dir.Write("secret.bmp", Bmp24(8, 8, Pixel));
    ASSERT_EQ(::chmod(source.c_str(), 0200), 0);
    const std::string target = dir.File("secret.jpg");

    if (!UnprivilegedCanRunTheProgram())
        GTEST_SKIP() << "runs as root, and nobody cannot run " << kConvertProgram;
    const ChildOutcome run = RunProgramInChild(AsUnprivileged({kConvertProgram, source, target}), {0, 30});
    EXPECT_TRUE(run.Exited(3)) << run.Describe();
    EXPECT_EQ(run.output, CannotOpen(source, "Permission denied"));
    EXPECT_FALSE(fs::exists(target));
}

namespace {

// In a mount namespace of its own, a 64 KiB file system filled to the last
// block: the old target (with a second name when linked) and a filler file.
// Returns the folder, or empty when this process may not make one.
std::string FullFileSystem(const std::string& folder, bool linked)
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
        return {};
    WriteFileBytes(folder + "/target.jpg", kOld);
    if (linked && ::link((folder + "/target.jpg").c_str(), (folder + "/other-name.jpg").c_str()) != 0)
        return {};
    const int filler = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::vector<char> block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    char byte = 'f';
    while (::write(filler, &byte, 1) == 1) {
    }
    ::close(filler);
    return folder;
}

// Noise, which a JPEG cannot make small: its file needs more blocks than the
// old target holds.
Rgb Noise(int x, int y)
{
    const std::uint32_t hash =
        ((static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u)) * 2654435761u;
    return {static_cast<std::uint8_t>(hash >> 24), static_cast<std::uint8_t>(hash >> 16), static_cast<std::uint8_t>(hash >> 8)};
}

} // namespace

// A disk that fills up while the target is written: the write fails, the
// old target stays as it was and nothing is left behind. Written in place
// (a hard-linked target), the room for the new contents is taken before
// the old ones change.
TEST(FileFaults, AFullDiskKeepsTheOldTargetAndLeavesNothingBehind)
{
    TempDir dir;
    const std::string source = dir.Write("photo.bmp", Bmp24(96, 96, Noise));
    ASSERT_TRUE(Convert(source, dir.File("size.jpg")).Exited(0));
    ASSERT_GT(fs::file_size(dir.File("size.jpg")), 3 * 4096u) << "more than the old target's block";
    const std::string full = dir.File("full");
    ASSERT_TRUE(fs::create_directory(full));
    const std::string target = full + "/target.jpg";

    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a hard-linked target, written in place" : "a target replaced by a new file");
        const ChildOutcome child = RunInChild([&] {
            if (FullFileSystem(full, linked).empty())
                return 77;
            const auto before = Snapshot(full);
            const std::string engine = EngineOutcome(source, target);
            const bool engineKept = Snapshot(full) == before;
            const ChildOutcome program = Convert(source, target);
            const bool programKept = Snapshot(full) == before;
            std::printf("%s|%s|%d|%s|%s", engine.c_str(), engineKept ? "kept" : "changed", program.exitCode,
                        program.output.c_str(), programKept ? "kept" : "changed");
            return 0;
        });
        if (child.Exited(77))
            GTEST_SKIP() << "needs to mount a small file system in a mount namespace of its own (root)";
        ASSERT_TRUE(child.Exited(0)) << child.Describe();
        EXPECT_EQ(child.output, "EWriteError: Stream write error|kept|3|ruvelt-convert: Stream write error. (No space "
                                "left on device)\n|kept");
    }
}
