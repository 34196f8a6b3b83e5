// Replacing a target, through the convert pipeline and ruvelt-convert: what
// the old file had stays (its other links, owner, group, permission bits,
// extended attributes, access control lists), a folder that refuses new
// files does not stop a writable file from being replaced, and the new
// contents are synced before the name points at them, the name before the
// run ends.

#include "tests/robustness/ChildProcess.h"

#include "imaging/conversion/Convert.h"
#include "runtime/Exception.h"
#include "tests/support/Sanitizer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace ruvelt;
using namespace ruvelt::test;
namespace fs = std::filesystem;

namespace {

const std::string kConvertProgram = std::string(RUVELT_BIN_DIR) + "/ruvelt-convert";
const Bytes kOld{'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

Rgb Pixel(int x, int y)
{
    return {static_cast<std::uint8_t>(x * 9), static_cast<std::uint8_t>(y * 3), static_cast<std::uint8_t>(x + y)};
}

// The two ways to convert, each giving "converted" or what it said.
struct Way {
    const char* name;
    std::function<std::string(const std::string& source, const std::string& target)> convert;
};

const Way kWays[] = {
    {"the convert pipeline",
     [](const std::string& source, const std::string& target) -> std::string {
         try {
             ConvertBitmapFile(source, "100", target);
             return "converted";
         } catch (const Exception& e) {
             return std::string(e.ClassName()) + ": " + e.Message();
         }
     }},
    {"ruvelt-convert",
     [](const std::string& source, const std::string& target) {
         const ChildOutcome run = RunProgramInChild({kConvertProgram, source, target}, {0, 30});
         return run.Exited(0) ? std::string("converted") : run.Describe();
     }},
};

struct stat StatOf(const std::string& name)
{
    struct stat info {};
    EXPECT_EQ(::stat(name.c_str(), &info), 0) << name;
    return info;
}

// Everything in the folder but the names given.
std::vector<std::string> OthersIn(const fs::path& folder, const std::vector<std::string>& expected)
{
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (std::find(expected.begin(), expected.end(), entry.path().string()) == expected.end())
            others.push_back(entry.path().filename().string());
    }
    return others;
}

// The JPEG that converting source makes, written to a fresh name.
Bytes ExpectedJpeg(const TempDir& dir, const std::string& source)
{
    const std::string reference = dir.File("reference.jpg");
    ConvertBitmapFile(source, "100", reference);
    Bytes bytes = ReadFileBytes(reference);
    fs::remove(reference);
    return bytes;
}

std::vector<std::string> AsNobody(std::vector<std::string> argv)
{
    const std::vector<std::string> setpriv = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                              "--clear-groups"};
    argv.insert(argv.begin(), setpriv.begin(), setpriv.end());
    return argv;
}

// Whether the test can run ruvelt-convert as another user than the owner of
// its files: as root, through setpriv.
bool CanRunAsNobody()
{
    return ::geteuid() == 0 && RunProgramInChild(AsNobody({kConvertProgram, "--version"}), {0, 30}).Exited(0);
}

std::string ToolOutput(const std::vector<std::string>& argv)
{
    const ChildOutcome run = RunProgramInChild(argv, {0, 30});
    EXPECT_TRUE(run.Exited(0)) << run.Describe();
    return run.output;
}

bool ToolAvailable(const std::string& tool)
{
    return ::access(tool.c_str(), X_OK) == 0;
}

std::string Attribute(const std::string& file, const std::string& name)
{
    char value[256];
    const ssize_t size = ::getxattr(file.c_str(), name.c_str(), value, sizeof value);
    return size < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(size));
}

} // namespace

// The other names of a hard-linked target see the new contents: it is
// written in place, the same file under every name.
TEST(TargetReplacement, AHardLinkedTargetKeepsItsLinks)
{
    TempDir dir;
    const std::string source = dir.Write("photo.bmp", Bmp24(16, 16, Pixel));
    const Bytes expected = ExpectedJpeg(dir, source);
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        const std::string target = dir.Write("target.jpg", kOld);
        const std::string other = dir.File("other-name.jpg");
        fs::remove(other);
        ASSERT_EQ(::link(target.c_str(), other.c_str()), 0);
        const ino_t inode = StatOf(target).st_ino;

        EXPECT_EQ(way.convert(source, target), "converted");
        EXPECT_EQ(StatOf(target).st_ino, inode);
        EXPECT_EQ(StatOf(target).st_nlink, 2u);
        EXPECT_EQ(ReadFileBytes(target), expected);
        EXPECT_EQ(ReadFileBytes(other), expected);
        EXPECT_EQ(OthersIn(dir.Path(), {source, target, other}), std::vector<std::string>{});
    }
}

// Replaced by a new file (its inode changes), the target keeps its owner,
// group, permission bits, extended attributes and access control list; a
// target without an access control list does not take the one its folder
// gives new files.
TEST(TargetReplacement, AReplacedTargetKeepsOwnerModeAttributesAndAccessControlList)
{
    const std::string setfacl = "/usr/bin/setfacl", getfacl = "/usr/bin/getfacl";
    if (!ToolAvailable(setfacl) || !ToolAvailable(getfacl))
        GTEST_SKIP() << "needs setfacl and getfacl (package acl)";
    TempDir dir;
    const std::string source = dir.Write("photo.bmp", Bmp24(16, 16, Pixel));
    const Bytes expected = ExpectedJpeg(dir, source);
    const std::string folder = dir.File("folder");
    fs::create_directory(folder);

    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        const std::string target = folder + "/target.jpg";
        const std::string plain = folder + "/plain.jpg";
        ASSERT_TRUE(RunProgramInChild({setfacl, "-b", "-k", folder}, {0, 30}).Exited(0));
        fs::remove(target);
        fs::remove(plain);
        WriteFileBytes(target, kOld);
        WriteFileBytes(plain, kOld);
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        ASSERT_EQ(::chmod(plain.c_str(), 0604), 0);
        ASSERT_EQ(::setxattr(target.c_str(), "user.camera", "north roof", 10, 0), 0) << "no user attributes here";
        ASSERT_TRUE(RunProgramInChild({setfacl, "-m", "u:nobody:rw-,g:nogroup:r--", target}, {0, 30}).Exited(0));
        // New files in the folder get an access control list from now on.
        ASSERT_TRUE(RunProgramInChild({setfacl, "-d", "-m", "u:nobody:rwx", folder}, {0, 30}).Exited(0));
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(target.c_str(), kNobody, kNoGroup), 0);
        }
        const struct stat before = StatOf(target);
        const struct stat plainBefore = StatOf(plain);
        const std::string acl = ToolOutput({getfacl, "-n", "-c", target});
        const std::string plainAcl = ToolOutput({getfacl, "-n", "-c", plain});

        EXPECT_EQ(way.convert(source, target), "converted");
        EXPECT_EQ(way.convert(source, plain), "converted");
        const struct stat after = StatOf(target);
        EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a new file";
        EXPECT_EQ(ReadFileBytes(target), expected);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(Attribute(target, "user.camera"), "north roof");
        EXPECT_EQ(ToolOutput({getfacl, "-n", "-c", target}), acl);
        EXPECT_EQ(StatOf(plain).st_mode, plainBefore.st_mode);
        EXPECT_EQ(ToolOutput({getfacl, "-n", "-c", plain}), plainAcl);
        EXPECT_EQ(Attribute(plain, "system.posix_acl_access"), "<none>");
        EXPECT_EQ(OthersIn(folder, {target, plain}), std::vector<std::string>{});
    }
}

// What an unprivileged user may write, ruvelt-convert replaces, and then
// in place: another user's file that the user's group may write (a new file
// of theirs would belong to them), a writable file in a folder that refuses
// new files.
TEST(TargetReplacement, AnUnprivilegedUserReplacesWhatTheyMayWriteInPlace)
{
    if (!CanRunAsNobody())
        GTEST_SKIP() << "runs as root, to convert as nobody through setpriv";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string source = dir.Write("photo.bmp", Bmp24(16, 16, Pixel));
    ASSERT_EQ(::chmod(source.c_str(), 0644), 0);
    const Bytes expected = ExpectedJpeg(dir, source);

    const struct {
        const char* name;
        mode_t folderMode;
        uid_t owner;
        gid_t group;
        mode_t fileMode;
    } cases[] = {
        {"root's file, writable by the group nogroup, in a folder anyone may write", 0777, 0, kNoGroup, 0664},
        {"a file anyone may write, in a folder only root may write", 0755, 0, 0, 0666},
        {"nobody's own file, in a folder only root may write", 0755, kNobody, kNoGroup, 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.File("folder");
        fs::remove_all(folder);
        fs::create_directory(folder);
        const std::string target = folder + "/target.jpg";
        WriteFileBytes(target, kOld);
        ASSERT_EQ(::chown(target.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(target.c_str(), c.fileMode), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        const struct stat before = StatOf(target);

        const ChildOutcome run = RunProgramInChild(AsNobody({kConvertProgram, source, target}), {0, 30});
        EXPECT_TRUE(run.Exited(0)) << run.Describe();
        const struct stat after = StatOf(target);
        EXPECT_EQ(ReadFileBytes(target), expected);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.group);
        EXPECT_EQ(after.st_mode & 07777, c.fileMode);
        EXPECT_EQ(OthersIn(folder, {target}), std::vector<std::string>{});
    }
}

namespace {

// The system calls that order a conversion's writing, as strace shows them
// with the file behind each descriptor: "fsync FILE", "rename FROM TO" ...
std::vector<std::string> SyncAndNameCalls(const TempDir& dir, std::vector<std::string> argv)
{
    const std::string log = dir.File("strace.log");
    argv.insert(argv.begin(), {"/usr/bin/strace", "-f", "-qq", "-y", "-o", log, "-e",
                               "trace=fsync,fdatasync,syncfs,rename,renameat,renameat2,linkat"});
    // LeakSanitizer cannot work under a tracer and aborts the program; the
    // traced run goes without it (the same conversions are leak-checked
    // untraced elsewhere).
    if (kAddressSanitizer) {
        const char* options = std::getenv("ASAN_OPTIONS");
        const std::string given = options ? options : "";
        argv.insert(argv.begin() + 1,
                    {"-E", "ASAN_OPTIONS=" + given + (given.empty() ? "" : ":") + "detect_leaks=0"});
    }
    const ChildOutcome run = RunProgramInChild(argv, {0, 60});
    EXPECT_TRUE(run.Exited(0)) << run.Describe();
    std::vector<std::string> calls;
    std::ifstream lines(log);
    const std::regex call(R"(^(?:\d+ +)?(\w+)\((.*)\) += 0$)");
    const std::regex quoted(R"re("([^"]*)")re"), described("<([^>]*)>");
    // The names a call was given, else the files behind its descriptors.
    const auto names = [](const std::string& arguments, const std::regex& pattern) {
        std::string found;
        for (auto it = std::sregex_iterator(arguments.begin(), arguments.end(), pattern);
             it != std::sregex_iterator(); ++it) {
            const std::string name = (*it)[1];
            if (name.rfind("/proc/", 0) != 0)
                found += " " + fs::path(name).filename().string();
        }
        return found;
    };
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_match(line, match, call))
            continue;
        const std::string arguments = match[2];
        const std::string given = names(arguments, quoted);
        const std::string entry = match[1].str() + (given.empty() ? names(arguments, described) : given);
        calls.push_back(entry);
    }
    fs::remove(log);
    return calls;
}

} // namespace

// The new contents are synced before the rename (or link) gives them the
// target's name, and the folder after it. A batch syncs all its new files
// (one sync of the file system), then names them, then syncs the folder.
TEST(TargetReplacement, StraceShowsTheSyncBeforeTheRenameAndTheFoldersSyncAfter)
{
    if (!ToolAvailable("/usr/bin/strace") || !RunProgramInChild({"/usr/bin/strace", "-qq", "/bin/true"}).Exited(0))
        GTEST_SKIP() << "needs strace, allowed to trace";
    TempDir dir;
    const std::string folder = dir.File("out");
    fs::create_directory(folder);
    const std::string one = dir.Write("one.bmp", Bmp24(8, 8, Pixel));
    const std::string two = dir.Write("two.bmp", Bmp24(9, 5, Pixel));
    WriteFileBytes(folder + "/one.jpg", kOld);
    // An unnamed new file shows as "#INODE", a named one by its name.
    const std::string newFile = R"((#\d+|\.ruvelt-[A-Za-z0-9._-]+\.tmp))";
    const std::string temporary = R"(\.ruvelt-[A-Za-z0-9._-]+\.tmp)";

    const std::vector<std::string> single = SyncAndNameCalls(dir, {kConvertProgram, one, folder + "/one.jpg"});
    std::string joined;
    for (const std::string& c : single)
        joined += c + "\n";
    EXPECT_TRUE(std::regex_match(joined, std::regex("fsync " + newFile + "\n(linkat " + temporary + "\n)?rename " +
                                                    temporary + " one\\.jpg\nfsync out\n")))
        << joined;

    const std::vector<std::string> batch = SyncAndNameCalls(dir, {kConvertProgram, "-j", "2", "-o", folder, one, two});
    joined.clear();
    for (const std::string& c : batch)
        joined += c + "\n";
    // one.jpg replaces a file, two.jpg is new: linked straight to its name
    // when it was unnamed.
    const std::string naming = "((linkat " + temporary + "\n)?rename " + temporary + " one\\.jpg\n|linkat two\\.jpg\n|rename " +
                               temporary + " two\\.jpg\n){2}";
    EXPECT_TRUE(std::regex_match(joined, std::regex("(syncfs " + newFile + "\n|(fsync " + newFile + "\n){2})" +
                                                    naming + "fsync out\n")))
        << joined;
    EXPECT_EQ(OthersIn(folder, {folder + "/one.jpg", folder + "/two.jpg"}), std::vector<std::string>{});
}
