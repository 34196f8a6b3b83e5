// ruvelt-convert when the run itself meets trouble, through the real
// program on real file systems: the exit statuses that tell a bad bitmap
// from a broken run, a report that a second run may not write into, a full
// disk (a small tmpfs this test mounts), a run stopped by a signal or
// killed outright on a file system without unnamed files (a bindfs FUSE
// mount, where every new target begins as a named ".ruvelt-*.tmp" file),
// and the jobs a CPU quota allows (a control group this test makes).
// What needs root, FUSE or control groups is skipped, with its reason,
// where they are missing.

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ruvelt::test;
namespace fs = std::filesystem;

namespace {

const std::string kProgram = std::string(RUVELT_BIN_DIR) + "/ruvelt-convert";

ProgramResult RunConvert(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), kProgram);
    return RunProgram(arguments, "/dev/null");
}

Rgb Pixel(int x, int y)
{
    return {static_cast<std::uint8_t>(x * 7 + y), static_cast<std::uint8_t>(y * 3), static_cast<std::uint8_t>(x ^ y)};
}

std::string Contents(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool IsTemporary(const std::string& name)
{
    static const std::regex temporary(R"(\.ruvelt-.*\.tmp)");
    return std::regex_match(name, temporary);
}

// The files of a folder tree by kind: targets and temporary files.
struct Files {
    std::vector<fs::path> targets, temporaries;
};

Files FilesIn(const fs::path& folder)
{
    Files files;
    std::error_code ignored;
    for (fs::recursive_directory_iterator it(folder, ignored), end; it != end; it.increment(ignored)) {
        if (!it->is_regular_file(ignored))
            continue;
        const std::string name = it->path().filename().string();
        if (IsTemporary(name))
            files.temporaries.push_back(it->path());
        else if (name.ends_with(".jpg"))
            files.targets.push_back(it->path());
    }
    return files;
}

// count names for one bitmap, hard links of it: an archive whose run lasts
// a while, at the cost of one file.
std::vector<std::string> Archive(const TempDir& dir, const std::string& folder, int count, int side)
{
    fs::create_directories(dir.File(folder));
    const std::string first = dir.Write(folder + "/s000.bmp", Bmp24(side, side, Pixel));
    std::vector<std::string> names = {first};
    for (int i = 1; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/s%03d.bmp", i);
        names.push_back(dir.File(folder + name));
        fs::create_hard_link(first, names.back());
    }
    return names;
}

// A child run of the converter, its standard error in a file.
class Child {
public:
    Child(std::vector<std::string> arguments, const std::string& errors)
    {
        arguments.insert(arguments.begin(), kProgram);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int in = ::open("/dev/null", O_RDONLY);
            const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(in, STDIN_FILENO);
            ::dup2(err, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            std::vector<char*> argv;
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~Child()
    {
        if (!status_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }

    bool Running()
    {
        int status = 0;
        if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = status;
        return !status_;
    }
    void Signal(int signal) { ::kill(pid_, signal); }
    int Wait()
    {
        int status = 0;
        if (!status_ && ::waitpid(pid_, &status, 0) == pid_)
            status_ = status;
        return status_.value_or(-1);
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Waits until the condition holds while the child runs; false when the
// child ended first (or a minute passed).
bool WhileRunning(Child& child, const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (child.Running() && std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// A folder of a bindfs mount of another, a FUSE file system that makes no
// unnamed files (O_TMPFILE): every target there is first a named
// temporary file.
class NamedFilesOnly {
public:
    explicit NamedFilesOnly(const TempDir& dir) : below_(dir.File("below")), mount_(dir.File("mounted"))
    {
        fs::create_directories(below_);
        fs::create_directories(mount_);
        if (::access("/usr/bin/bindfs", X_OK) != 0) {
            skip_ = "needs bindfs (scripts/packages.txt)";
            return;
        }
        const ProgramResult mount = RunProgram({"/usr/bin/bindfs", below_, mount_});
        if (mount.exitCode != 0) {
            skip_ = "bindfs cannot mount here (no /dev/fuse, or not allowed): " + mount.err;
            return;
        }
        mounted_ = true;
        const int unnamed = ::open(mount_.c_str(), O_TMPFILE | O_WRONLY, 0600);
        if (unnamed >= 0) {
            ::close(unnamed);
            skip_ = "this bindfs makes unnamed files: the named temporary files would not be tried";
        }
    }
    ~NamedFilesOnly()
    {
        if (mounted_)
            RunProgram({"/bin/fusermount", "-u", "-z", mount_});
    }

    const std::string& Skip() const { return skip_; }
    const std::string& Folder() const { return mount_; }

private:
    std::string below_, mount_, skip_;
    bool mounted_ = false;
};

// A tmpfs of a few hundred kilobytes, mounted for the test: a disk that
// fills up.
class SmallDisk {
public:
    SmallDisk(const std::string& folder, const char* size) : folder_(folder)
    {
        fs::create_directories(folder_);
        const std::string options = std::string("size=") + size;
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0)
            skip_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (skip_.empty())
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    const std::string& Skip() const { return skip_; }

private:
    std::string folder_, skip_;
};

// The JPEG of a source as a run that nothing disturbs writes it.
Bytes Converted(const TempDir& dir, const std::string& source)
{
    const std::string target = dir.File("reference.jpg");
    EXPECT_EQ(RunConvert({source, target}).exitCode, 0);
    return ReadFileBytes(target);
}

// Every target is the whole JPEG, never a cut one.
void ExpectWholeTargets(const std::vector<fs::path>& targets, const Bytes& expected)
{
    for (const fs::path& target : targets)
        EXPECT_TRUE(ReadFileBytes(target.string()) == expected) << target << " is not the whole JPEG";
}

ProgramResult Check(const std::vector<std::string>& reports)
{
    std::vector<std::string> arguments = {"--check-reports"};
    arguments.insert(arguments.end(), reports.begin(), reports.end());
    return RunConvert(arguments);
}

} // namespace

// --- Exit statuses ---------------------------------------------------------

TEST(ExitStatus, TellsRefusedSourcesFromAFaultOfTheRunAndABadCommandLine)
{
    TempDir dir;
    const std::string good = dir.Write("good.bmp", Bmp24(6, 5, Pixel));
    Bytes invalid = Bmp24(6, 5, Pixel);
    invalid[28] = 3; // bits per pixel
    const std::string broken = dir.Write("broken.bmp", invalid);
    const std::string cut = dir.Write("cut.bmp", {'B', 'M', 1, 2, 3});
    const std::string file = dir.Write("a file", {'x'});
    const std::string out = dir.File("out");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        const char* says; // on standard error
    };
    const Case cases[] = {
        {"all converted", {"-o", out, good}, 0, ""},
        {"all skipped", {"-u", "-o", out, good}, 0, ""},
        {"one bitmap the reader refuses", {"-o", out, good, broken}, 1, "Bitmap image is not valid. (bit count 3"},
        {"a bitmap shorter than its header", {"-o", out, cut}, 1, "Stream read error. (file of 5 bytes"},
        {"one target for two sources", {"-o", out, good, good}, 1, "is already the target of"},
        {"a source that is missing", {"-o", out, good, dir.File("missing.bmp")}, 3, "(No such file or directory)"},
        {"a refused bitmap and a missing source", {"-o", out, broken, dir.File("missing.bmp")}, 3, "Cannot open file"},
        {"a list that cannot be opened", {"-o", out, "--files-from", dir.File("no list")}, 3, "Cannot open file"},
        {"a target folder that cannot be made", {"-o", file + "/out", good}, 3, "(Not a directory)"},
        {"a report that cannot be made", {"--report", file + "/r.jsonl", "-o", out, good}, 3, "(Not a directory)"},
        {"a folder that cannot be read", {"-r", "-o", out, file + "/folder"}, 3, "(Not a directory)"},
        {"one conversion: a broken bitmap", {broken, dir.File("one.jpg")}, 1, "Bitmap image is not valid."},
        {"one conversion: a target that cannot be made", {good, file + "/one.jpg"}, 3, "Cannot create file"},
        {"a bad command line", {"--jobs", "0", "-o", out, good}, 2, "--jobs takes a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramResult run = RunConvert(c.arguments);
        EXPECT_EQ(run.exitCode, c.status) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

TEST(ExitStatus, TheHelpAndTheManPageListEveryStatus)
{
    const ProgramResult help = RunConvert({"--help"});
    const std::string manPage = Contents(std::string(RUVELT_SOURCE_DIR) + "/packaging/ruvelt-convert.1.in");
    for (const char* status : {"  0  every SOURCE", "  1  some SOURCEs refused", "  2  a command line", "  3  a fault of the run"})
        EXPECT_NE(help.out.find(status), std::string::npos) << status;
    for (const char* status : {".B 0\n", ".B 1\n", ".B 2\n", ".B 3\n", "SIGTERM"})
        EXPECT_NE(manPage.find(status), std::string::npos) << status;
}

// --- The report: one writer, whole lines ------------------------------------

// A second run on a report that a run is writing fails at once and leaves
// the first run's report as it is. The first run reads its list from a FIFO
// that this test holds open, so that it is sure to be mid-run.
TEST(Report, ASecondRunOnAReportBeingWrittenFailsAtOnceAndTheFirstReportStaysWhole)
{
    TempDir dir;
    const std::string one = dir.Write("one.bmp", Bmp24(6, 5, Pixel));
    const std::string two = dir.Write("two.bmp", Bmp24(5, 6, Pixel));
    const std::string list = dir.File("list"), report = dir.File("reports/r.jsonl");
    ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
    Child first({"--files-from", list, "--report", report, "-o", dir.File("out")}, dir.File("first.err"));
    const int feed = ::open(list.c_str(), O_WRONLY);
    ASSERT_GE(feed, 0);
    const std::string firstName = one + "\n";
    ASSERT_EQ(::write(feed, firstName.data(), firstName.size()), static_cast<ssize_t>(firstName.size()));
    ASSERT_TRUE(WhileRunning(first, [&] { return Contents(report).find("one.bmp") != std::string::npos; }))
        << Contents(dir.File("first.err"));

    for (const char* option : {"--report", "--append-report"}) {
        SCOPED_TRACE(option);
        const ProgramResult second = RunConvert({option, report, "-o", dir.File("out2"), two});
        EXPECT_EQ(second.exitCode, 3);
        EXPECT_EQ(second.err, "ruvelt-convert: Cannot create file " + report + ". (another run is writing it)\n");
        EXPECT_FALSE(fs::exists(dir.File("out2/two.jpg")));
    }
    const std::string secondName = two + "\n";
    ASSERT_EQ(::write(feed, secondName.data(), secondName.size()), static_cast<ssize_t>(secondName.size()));
    ::close(feed);
    EXPECT_EQ(first.Wait(), 0) << Contents(dir.File("first.err"));
    const std::vector<std::string> lines = LinesOf(Contents(report));
    ASSERT_EQ(lines.size(), 4u) << Contents(report);
    EXPECT_NE(lines[1].find("one.bmp"), std::string::npos);
    EXPECT_NE(lines[2].find("two.bmp"), std::string::npos);
    const ProgramResult check = Check({report});
    EXPECT_EQ(check.exitCode, 0) << check.err;
}

// Targets are committed by time as well as by count, from a thread of
// their own: a run that lasts longer than a target may wait still ends its
// report with every source's line before the last one.
TEST(Report, ARunLongerThanATargetsWaitHasEverySourcesLineBeforeTheEndLine)
{
    TempDir dir;
    const std::vector<std::string> sources = Archive(dir, "scans", 60, 1000);
    const std::string report = dir.File("r.jsonl");
    const auto start = std::chrono::steady_clock::now();
    const ProgramResult run = RunConvert({"-r", "-j", "1", "--report", report, "-o", dir.File("out"), dir.File("scans")});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_GT(took, std::chrono::seconds(3)) << "too short a run to show it";
    const std::vector<std::string> lines = LinesOf(Contents(report));
    ASSERT_EQ(lines.size(), sources.size() + 2);
    EXPECT_TRUE(lines.back().starts_with("{\"end\":")) << lines.back();
    const ProgramResult check = Check({report});
    EXPECT_EQ(check.exitCode, 0) << check.err;
}

// A full disk under the targets: each failure says so, and the run's
// status is the fault's. The report, on that disk or another, holds whole
// lines only; on the full disk the run stops with the report's failure.
TEST(FullDisk, GivesTheReasonAWholeReportAndTheRunsFaultStatus)
{
    TempDir dir;
    const std::vector<std::string> sources = Archive(dir, "scans", 40, 96);
    const Bytes expected = Converted(dir, sources.front());
    struct Case {
        const char* what;
        bool reportOnTheFullDisk;
    };
    for (const Case c : {Case{"the report on another disk", false}, Case{"the report on the full disk", true}}) {
        SCOPED_TRACE(c.what);
        const std::string disk = dir.File(std::string("disk") + (c.reportOnTheFullDisk ? "1" : "2"));
        SmallDisk small(disk, "160k");
        if (!small.Skip().empty())
            GTEST_SKIP() << small.Skip();
        const std::string report = c.reportOnTheFullDisk ? disk + "/r.jsonl" : dir.File("r.jsonl");
        std::vector<std::string> arguments = {"-j", "1", "--report", report, "-o", disk + "/out"};
        arguments.insert(arguments.end(), sources.begin(), sources.end());
        const ProgramResult run = RunConvert(arguments);

        EXPECT_EQ(run.exitCode, 3) << run.err;
        EXPECT_NE(run.err.find(": Stream write error. (No space left on device)\n"), std::string::npos) << run.err;
        const std::string text = Contents(report);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n') << "the report ends in a whole line";
        const std::vector<std::string> lines = LinesOf(text);
        const ProgramResult check = Check({report});
        EXPECT_EQ(check.err.find("not a line of a report"), std::string::npos) << check.err;
        const Files files = FilesIn(disk + "/out");
        EXPECT_TRUE(files.temporaries.empty());
        EXPECT_FALSE(files.targets.empty());
        EXPECT_LT(files.targets.size(), sources.size());
        ExpectWholeTargets(files.targets, expected);
        if (c.reportOnTheFullDisk) {
            EXPECT_NE(run.err.find("ruvelt-convert: " + report + ": Stream write error. (No space left on device)\n"),
                      std::string::npos)
                << run.err;
            EXPECT_NE(check.err.find("the run did not finish"), std::string::npos) << check.err;
            EXPECT_EQ(run.err.find("changed"), std::string::npos) << run.err;
        } else {
            // Every source has its line; those that did not fit say why.
            EXPECT_EQ(lines.size(), sources.size() + 2);
            EXPECT_EQ(check.exitCode, 0) << check.err;
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [](const std::string& line) {
                                        return line.find("\"message\":\"Stream write error. (No space left on device)\"") !=
                                               std::string::npos;
                                    }),
                      static_cast<long>(sources.size() - files.targets.size()));
        }
    }
}

// --- Cut-off runs -------------------------------------------------------------

// Stopped by a signal mid-run where every target begins as a named
// temporary file, a run names what it finished, leaves no temporary file,
// ends by the signal and writes no end line into its report; a rerun that
// adds to the report finishes the job.
TEST(CutOffRun, StoppedByASignalLeavesNoTemporaryFileAndEndsByTheSignal)
{
    TempDir dir;
    NamedFilesOnly named(dir);
    if (!named.Skip().empty())
        GTEST_SKIP() << named.Skip();
    const std::vector<std::string> sources = Archive(dir, "scans", 60, 200);
    const Bytes expected = Converted(dir, sources.front());
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string out = named.Folder() + "/out" + std::to_string(signal);
        const std::string report = dir.File("r" + std::to_string(signal) + ".jsonl");
        std::vector<std::string> arguments = {"-j", "2", "-u", "--append-report", report, "-o", out, dir.File("scans")};
        arguments.insert(arguments.begin(), "-r");
        Child run(arguments, dir.File("run.err"));
        ASSERT_TRUE(WhileRunning(run, [&] { return !FilesIn(out).temporaries.empty(); }))
            << "no temporary file seen while it ran: " << Contents(dir.File("run.err"));
        run.Signal(signal);
        const int status = run.Wait();

        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        EXPECT_NE(Contents(dir.File("run.err")).find(std::string("ruvelt-convert: SIG") + sigabbrev_np(signal) +
                                                     ": stopped before the end of the sources"),
                  std::string::npos)
            << Contents(dir.File("run.err"));
        EXPECT_EQ(Contents(dir.File("run.err")).find("changed"), std::string::npos) << Contents(dir.File("run.err"));
        const Files files = FilesIn(out);
        EXPECT_TRUE(files.temporaries.empty()) << files.temporaries.front();
        EXPECT_LT(files.targets.size(), sources.size());
        ExpectWholeTargets(files.targets, expected);
        // Each target named is a converted line of the report, and the
        // report says that the run did not finish.
        const std::string text = Contents(report);
        EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), files.targets.size() + 1);
        EXPECT_EQ(text.find("{\"end\":"), std::string::npos);

        const ProgramResult rerun = RunConvert(arguments);
        EXPECT_EQ(rerun.exitCode, 0) << rerun.err;
        EXPECT_EQ(FilesIn(out).targets.size(), sources.size());
        const ProgramResult check = Check({report});
        EXPECT_EQ(check.exitCode, 0) << check.err;
        EXPECT_EQ(check.out, "1 report, 60 sources: " + std::to_string(sources.size() - files.targets.size()) +
                                 " converted, " + std::to_string(files.targets.size()) + " skipped, 0 failed\n");
    }
}

// Killed outright (kill -9, a node lost), a run leaves temporary files;
// the next run that writes into the folder removes them. A target waits
// for its name a few seconds at most, not until 128 are written, so the
// cut run keeps what it finished by then.
TEST(CutOffRun, KilledOutrightItKeepsWhatItNamedAndTheNextRunRemovesItsTemporaryFiles)
{
    TempDir dir;
    NamedFilesOnly named(dir);
    if (!named.Skip().empty())
        GTEST_SKIP() << named.Skip();
    const std::vector<std::string> sources = Archive(dir, "scans", 100, 1000);
    const Bytes expected = Converted(dir, sources.front());
    const std::string out = named.Folder() + "/out";
    const std::vector<std::string> arguments = {"-r", "-j", "1", "-u", "-o", out, dir.File("scans")};

    Files left;
    // Until a kill lands while a temporary file is there to leave.
    for (int attempt = 0; attempt < 5 && left.temporaries.empty(); ++attempt) {
        fs::remove_all(out);
        Child run(arguments, dir.File("run.err"));
        ASSERT_TRUE(WhileRunning(run, [&] {
            const Files now = FilesIn(out);
            return !now.targets.empty() && !now.temporaries.empty();
        })) << "the run ended before it named a target: it named none in its first seconds";
        run.Signal(SIGKILL);
        run.Wait();
        left = FilesIn(out);
    }
    ASSERT_FALSE(left.temporaries.empty()) << "no kill left a temporary file";
    EXPECT_LT(left.targets.size(), std::size_t{128});
    ExpectWholeTargets(left.targets, expected);

    const ProgramResult later = RunConvert(arguments);
    EXPECT_EQ(later.exitCode, 0) << later.err;
    const Files after = FilesIn(out);
    EXPECT_TRUE(after.temporaries.empty()) << after.temporaries.front();
    EXPECT_EQ(after.targets.size(), sources.size());
}

// Which temporary files a run takes for a cut-off run's: this machine's
// whose process has ended, and another machine's only when they are old.
TEST(CutOffRun, ALaterRunTakesTheTemporaryFilesOfEndedRunsOnlyNeverALiveRunsOnAnotherHost)
{
    TempDir dir;
    const std::string good = dir.Write("good.bmp", Bmp24(6, 5, Pixel));
    const std::string out = dir.File("out");
    fs::create_directories(out);
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    // A process that has ended: a child reaped.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const auto name = [](const std::string& machine, long long process, long long time) {
        return ".ruvelt-" + machine + "-" + std::to_string(process) + "-" + std::to_string(time) + "-0.tmp";
    };
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {name(host, ended, now), true},                        // this machine's, its process gone
        {name(host, ::getpid(), now - 7200), false},           // this machine's, its process alive
        {name("other-host.example", ended, now - 7200), true}, // another's, two hours old
        {name("other-host.example", ended, now - 60), false},  // another's, a minute old
        {".ruvelt-notes.tmp", false},                          // not a name runs make
    };
    for (const Case& c : cases)
        WriteFileBytes(out + "/" + c.name, {'x'});
    const ProgramResult run = RunConvert({"-o", out, good});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(out + "/" + c.name), !c.removed) << c.name;
}

// --- Jobs under a CPU quota -------------------------------------------------

namespace {

// A control group with a CPU quota, made for the test in whichever
// hierarchy holds the cpu controller (v2's cpu.max, v1's cfs quota).
class QuotaGroup {
public:
    explicit QuotaGroup(const std::string& name)
    {
        const std::string unified = "/sys/fs/cgroup", v1 = "/sys/fs/cgroup/cpu";
        if (Contents(unified + "/cgroup.subtree_control").find("cpu") != std::string::npos) {
            folder_ = unified + "/" + name;
            unified_ = true;
        } else if (fs::exists(v1 + "/cpu.cfs_quota_us")) {
            folder_ = v1 + "/" + name;
        } else {
            skip_ = "no cgroup hierarchy with the cpu controller here";
            return;
        }
        std::error_code error;
        if (!fs::create_directory(folder_, error) && error) {
            skip_ = "cannot make a control group: " + error.message();
            folder_.clear();
        }
    }
    ~QuotaGroup()
    {
        if (!folder_.empty())
            ::rmdir(folder_.c_str());
    }

    const std::string& Skip() const { return skip_; }

    bool SetQuota(long quota, long period)
    {
        if (unified_)
            return Write("cpu.max", (quota < 0 ? std::string("max") : std::to_string(quota)) + " " + std::to_string(period));
        return Write("cpu.cfs_period_us", std::to_string(period)) && Write("cpu.cfs_quota_us", std::to_string(quota));
    }

    // The converter's --verbose first line, run inside the group.
    std::string JobsLine(const std::vector<std::string>& arguments)
    {
        std::string command = "echo $$ >" + folder_ + "/cgroup.procs && exec";
        for (const std::string& argument : arguments)
            command += " '" + argument + "'";
        const ProgramResult run = RunProgram({"/bin/sh", "-c", command});
        return run.err.substr(0, run.err.find('\n'));
    }

private:
    bool Write(const std::string& file, const std::string& text)
    {
        std::ofstream out(folder_ + "/" + file);
        out << text << std::flush;
        return static_cast<bool>(out);
    }

    std::string folder_, skip_;
    bool unified_ = false;
};

} // namespace

TEST(Jobs, TheDefaultFollowsACpuQuotaAsWellAsTheAffinity)
{
    TempDir dir;
    const std::string good = dir.Write("good.bmp", Bmp24(6, 5, Pixel));
    QuotaGroup group("ruvelt-test-" + std::to_string(::getpid()));
    if (!group.Skip().empty())
        GTEST_SKIP() << group.Skip();
    const std::vector<std::string> convert = {kProgram, "-v", "-o", dir.File("out"), good};
    std::vector<std::string> onTwo = {"/usr/bin/taskset", "-c", "0,1"};
    onTwo.insert(onTwo.end(), convert.begin(), convert.end());
    struct Case {
        const char* what;
        long quota, period;
        std::vector<std::string> arguments;
        const char* line;
    };
    const Case cases[] = {
        {"a quota of one processor", 100000, 100000, convert, "ruvelt-convert: 1 job at a time (the processors it may use)"},
        {"a quota of 1.5 processors, rounded up", 150000, 100000, convert, "ruvelt-convert: 2 jobs at a time (the processors it may use)"},
        {"a quota above the affinity", 400000, 100000, onTwo, "ruvelt-convert: 2 jobs at a time (the processors it may use)"},
        {"no quota, held to two processors", -1, 100000, onTwo, "ruvelt-convert: 2 jobs at a time (the processors it may use)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(group.SetQuota(c.quota, c.period));
        EXPECT_EQ(group.JobsLine(c.arguments), c.line);
    }
    std::vector<std::string> explicitJobs = convert;
    explicitJobs.insert(explicitJobs.begin() + 1, {"-j", "3"});
    ASSERT_TRUE(group.SetQuota(100000, 100000));
    EXPECT_EQ(group.JobsLine(explicitJobs), "ruvelt-convert: 3 jobs at a time (--jobs)");
}
