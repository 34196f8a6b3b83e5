#include "runtime/FileWrite.h"

#include "runtime/Exception.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <exception>
#include <filesystem>
#include <thread>
#include <vector>

// The rows that hold on every system run on Windows too, beside the
// Windows-only ones of WindowsFilesTest.cpp.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace ruvelt;
using namespace ruvelt::test;

namespace {

const Bytes kContent{'J', 'P', 'E', 'G', 0, 0xFF, 0xD9};
const Bytes kOld{'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', ' ', 'h', 'e', 'r', 'e'};

std::string FailureOf(const std::string& fileName, const Bytes& data = kContent)
{
    try {
        WriteWholeFile(fileName, data);
    } catch (const Exception& e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    }
    return "no failure";
}

std::size_t FilesIn(const TempDir& dir)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.Path()), {}));
}

#ifndef _WIN32
mode_t ModeOf(const std::string& fileName)
{
    struct stat info {};
    EXPECT_EQ(::stat(fileName.c_str(), &info), 0);
    return info.st_mode & 07777;
}
#endif

} // namespace

#ifndef _WIN32
TEST(WriteWholeFile, CreatesTheFileWithTheBytesAndTheUmasksMode)
{
    TempDir dir;
    const mode_t saved = ::umask(027);
    WriteWholeFile(dir.File("new.jpg"), kContent);
    WriteWholeFile(dir.File("empty.jpg"), {});
    ::umask(saved);
    EXPECT_EQ(ReadFileBytes(dir.File("new.jpg")), kContent);
    EXPECT_EQ(ModeOf(dir.File("new.jpg")), 0640u);
    EXPECT_TRUE(ReadFileBytes(dir.File("empty.jpg")).empty());
    EXPECT_EQ(FilesIn(dir), 2u) << "no temporary file is left";
}

TEST(WriteWholeFile, ReplacesAnExistingFileKeepingItsPermissions)
{
    TempDir dir;
    const std::string target = dir.Write("old.jpg", kOld); // longer than the new content
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    const mode_t saved = ::umask(077);
    WriteWholeFile(target, kContent);
    ::umask(saved);
    EXPECT_EQ(ReadFileBytes(target), kContent);
    EXPECT_EQ(ModeOf(target), 0604u);
    EXPECT_EQ(FilesIn(dir), 1u);
}

TEST(WriteWholeFile, WritesThroughASymbolicLink)
{
    TempDir dir;
    const std::string file = dir.Write("file.jpg", kOld);
    const std::string link = dir.File("link.jpg");
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    WriteWholeFile(link, kContent);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(file), kContent);
}

#endif

TEST(WriteWholeFile, RefusesNamesItCannotCreateAndKeepsWhatIsThere)
{
    TempDir dir;
    const std::string plainFile = dir.Write("plain", kOld);
    std::vector<std::string> names = {
        dir.File("missing/target.jpg"),  // a folder that does not exist
        dir.Path().string(),             // a folder
        dir.Path().string() + "/",
        plainFile + "/target.jpg",       // a file where a folder should be
        "",
    };
#ifndef _WIN32
    const std::string readOnly = dir.Write("read-only.jpg", kOld);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::string fifo = dir.File("fifo.jpg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    names.push_back(readOnly); // refused even for a privileged user
    names.push_back(fifo);     // a FIFO nobody reads: without blocking
#endif
    const std::size_t files = FilesIn(dir);
    for (const std::string& name : names)
        EXPECT_EQ(FailureOf(name), "EFCreateError: Cannot create file " + name);
    EXPECT_EQ(ReadFileBytes(plainFile), kOld);
#ifndef _WIN32
    EXPECT_EQ(ReadFileBytes(readOnly), kOld);
#endif
    EXPECT_EQ(FilesIn(dir), files) << "no temporary file is left";
}

#ifndef _WIN32

TEST(WriteWholeFile, RefusesAFileTheUserMayNotWrite)
{
    TempDir dir;
    // A folder anyone may write in, holding a file only its owner may write:
    // only the file's permission decides.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    const std::string target = dir.Write("theirs.jpg", kOld);
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    const auto attempt = [&] { return FailureOf(target) == "EFCreateError: Cannot create file " + target; };
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs as root, to give the file to another user than the one who writes";
    ASSERT_EQ(::chown(target.c_str(), 0, 0), 0);
    EXPECT_TRUE(HoldsAsNobody(attempt));
    EXPECT_EQ(ReadFileBytes(target), kOld);
    EXPECT_EQ(FilesIn(dir), 1u);
}

TEST(WriteWholeFile, AFullDeviceIsAWriteError)
{
    EXPECT_EQ(FailureOf("/dev/full"), "EWriteError: Stream write error");
}

TEST(WriteWholeFile, AShortWriteKeepsTheOldFileAndLeavesNothingBehind)
{
    TempDir dir;
    const std::string target = dir.Write("target.jpg", kOld);
    // A file size limit makes the file take fewer bytes than given, as a
    // full disk would.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string failure = FailureOf(target, Bytes(10000, 0x55));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(failure, "EWriteError: Stream write error");
    EXPECT_EQ(ReadFileBytes(target), kOld);
    EXPECT_EQ(FilesIn(dir), 1u) << "no temporary file is left";
}

TEST(WriteWholeFile, WritesIntoAFifoWithAReader)
{
    TempDir dir;
    const std::string fifo = dir.File("fifo.jpg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // More than a pipe holds: the writer must wait for the reader, not fail.
    const Bytes data(200000, 0x42);
    Bytes received;
    std::thread drain([&] {
        // Until the writer opens the FIFO, reading finds nothing (0).
        std::uint8_t buffer[8192];
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (received.size() < data.size() && std::chrono::steady_clock::now() < giveUp) {
            const ssize_t got = ::read(reader, buffer, sizeof buffer);
            if (got > 0)
                received.insert(received.end(), buffer, buffer + got);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    WriteWholeFile(fifo, data);
    drain.join();
    ::close(reader);
    EXPECT_EQ(received, data);
}

#endif

// A group's targets keep their old contents, and new ones have no name,
// until the group commits; then each is in place and reported once. A group
// dropped uncommitted leaves the folder as it was.
TEST(TargetGroup, NamesNothingUntilItCommits)
{
    TempDir dir;
    const std::string existing = dir.Write("existing.jpg", kOld);
    const std::string fresh = dir.File("fresh.jpg");
    const Bytes other{'o', 't', 'h', 'e', 'r'};
    std::vector<std::string> reports;
    const auto report = [&reports](const std::string& name) {
        return [&reports, name](std::exception_ptr failure) { reports.push_back(name + (failure ? " failed" : " done")); };
    };
    {
        TargetGroup dropped;
        dropped.Write(existing, kContent, report("dropped"));
        dropped.Write(fresh, kContent, report("dropped"));
    }
    EXPECT_EQ(ReadFileBytes(existing), kOld);
    EXPECT_EQ(FilesIn(dir), 1u);

    TargetGroup group;
    group.Write(existing, kContent, report("existing"));
    group.Write(fresh, other, report("fresh"));
    EXPECT_EQ(ReadFileBytes(existing), kOld);
    EXPECT_FALSE(std::filesystem::exists(fresh));
#ifndef _WIN32
    // (Windows names them for the move, each a temporary name of its own.)
    EXPECT_EQ(FilesIn(dir), 1u) << "the new files have no names yet";
#endif
    EXPECT_TRUE(reports.empty());

    group.Commit();
    EXPECT_EQ(ReadFileBytes(existing), kContent);
    EXPECT_EQ(ReadFileBytes(fresh), other);
    EXPECT_EQ(FilesIn(dir), 2u);
    EXPECT_EQ(reports, (std::vector<std::string>{"existing done", "fresh done"}));
    group.Commit();
    EXPECT_EQ(reports.size(), 2u) << "each target is reported once";
}

// A failure found while writing is thrown at once and never reported, and
// the group goes on with the others.
TEST(TargetGroup, ThrowsWhatFailsWhileWritingAndCommitsTheRest)
{
    TempDir dir;
    const std::string good = dir.File("good.jpg");
    const std::string missing = dir.File("missing/target.jpg");
    int reports = 0;
    TargetGroup group;
    try {
        group.Write(missing, kContent, [&reports](std::exception_ptr) { ++reports; });
        ADD_FAILURE() << "no failure";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file " + missing);
    }
    group.Write(good, kContent, [&reports](std::exception_ptr failure) { reports += failure ? 100 : 1; });
    group.Commit();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(ReadFileBytes(good), kContent);
}

#ifndef _WIN32
// A target given a modification time shows it as soon as it has its name,
// whether it is new, replaced, or written in place for its other link.
TEST(TargetGroup, GivesATargetItsModificationTimeBeforeItIsNamed)
{
    const std::timespec time{1'234'567'890, 123'456'789};
    struct Case {
        const char* what;
        bool exists;
        bool linked;
    };
    for (const Case& c : {Case{"new", false, false}, Case{"replaced", true, false}, Case{"in place", true, true}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string target = dir.File("target.jpg");
        if (c.exists)
            dir.Write("target.jpg", kOld);
        if (c.linked) {
            ASSERT_EQ(::link(target.c_str(), dir.File("link.jpg").c_str()), 0);
        }
        struct stat seen {};
        bool reported = false;
        TargetGroup group;
        group.Write(
            target, kContent,
            [&](std::exception_ptr failure) {
                EXPECT_FALSE(failure);
                reported = true;
                EXPECT_EQ(::stat(target.c_str(), &seen), 0);
            },
            time);
        group.Commit();
        ASSERT_TRUE(reported);
        EXPECT_EQ(seen.st_mtim.tv_sec, time.tv_sec);
        EXPECT_EQ(seen.st_mtim.tv_nsec, time.tv_nsec);
        EXPECT_EQ(ReadFileBytes(target), kContent);
        EXPECT_EQ(seen.st_nlink, c.linked ? 2u : 1u);
    }
}

// A target whose folder is gone by the time the group commits fails then,
// reported once, and the others of the group still take their places.
TEST(TargetGroup, ReportsATargetThatCannotTakeItsNameAtCommit)
{
    TempDir dir;
    std::filesystem::create_directory(dir.File("gone"));
    const std::string lost = dir.File("gone/target.jpg");
    const std::string good = dir.File("good.jpg");
    std::vector<std::string> reports;
    TargetGroup group;
    group.Write(lost, kContent, [&reports](std::exception_ptr failure) {
        try {
            if (failure)
                std::rethrow_exception(failure);
            reports.push_back("lost done");
        } catch (const EFCreateError& e) {
            reports.push_back("lost: " + e.Message());
        }
    });
    group.Write(good, kContent, [&reports](std::exception_ptr failure) { reports.push_back(failure ? "good failed" : "good done"); });
    ASSERT_TRUE(std::filesystem::remove(dir.File("gone"))) << "an unnamed file leaves its folder empty";
    group.Commit();
    EXPECT_EQ(reports, (std::vector<std::string>{"lost: Cannot create file " + lost, "good done"}));
    EXPECT_EQ(ReadFileBytes(good), kContent);
}
#endif
