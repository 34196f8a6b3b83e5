// A batch conversion killed outright at a few hundred random moments. Each
// time, every target holds its old contents or its new ones whole, and the
// folder holds nothing else but, at most, the one file that a kill between
// naming a replacing file and renaming it over its target leaves: a
// ".ruvelt-*.tmp" with some target's new contents whole.

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <regex>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ruvelt::test;
namespace fs = std::filesystem;

namespace {

const std::string kConvertProgram = std::string(RUVELT_BIN_DIR) + "/ruvelt-convert";

// Forks a child that points standard input, output and error at /dev/null and execs argv[0] as a
// full path, exiting with 127 if exec fails. The parent gets the pid back, which is negative if
// the fork failed.
pid_t Start(const std::vector<std::string>& argv)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

// Retries waitpid while a signal interrupts it, then returns the raw wait status. A status of 0
// means the child exited by itself with code 0, which is what the ASSERT_EQ checks rely on.
int Wait(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// One expected output. `name` is the file's name in the out folder, and `converted` holds the
// bytes that an uninterrupted run writes for it.
struct Target {
    std::string name;
    std::optional<Bytes> old; // none: there was no file before the batch
    Bytes converted;
};

} // namespace

TEST(BatchKill, EveryTargetIsOldOrNewWholeAfterAKillAtAnyMoment)
{
    TempDir dir;
    const std::string out = dir.File("out"), reference = dir.File("reference");
    fs::create_directory(out);
    fs::create_directory(reference);
    std::vector<std::string> argv = {kConvertProgram, "-j", "2", "-q", "90", "-o", out};
    std::vector<Target> targets;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "photo" + std::to_string(i);
        argv.push_back(dir.Write(name + ".bmp", Bmp24(40 + 20 * i, 30 + 15 * i, [i](int x, int y) {
            return Rgb{static_cast<std::uint8_t>(x * i), static_cast<std::uint8_t>(y + i), static_cast<std::uint8_t>(x ^ y)};
        })));
        std::optional<Bytes> old;
        // Even-numbered targets start with an old file of 100 + i copies of one letter, and odd
        // ones start with none. This covers replacing an existing file as well as creating a new
        // one.
        if (i % 2 == 0)
            old = Bytes(100 + static_cast<std::size_t>(i), static_cast<std::uint8_t>('a' + i));
        targets.push_back({name + ".jpg", old, {}});
    }
    std::vector<std::string> referenceArgv = argv;
    // Index 6 is the folder after "-o". The reference run writes into its own folder, so the whole
    // new contents of each target are known before any kill.
    referenceArgv[6] = reference;
    ASSERT_EQ(Wait(Start(referenceArgv)), 0);
    for (Target& target : targets)
        target.converted = ReadFileBytes(reference + "/" + target.name);

    // Empties the out folder and puts the old files back, so every run, the timed one included,
    // starts from the same state.
    const auto reset = [&] {
        for (const auto& entry : fs::directory_iterator(out))
            fs::remove(entry.path());
        for (const Target& target : targets) {
            if (target.old)
                WriteFileBytes(out + "/" + target.name, *target.old);
        }
    };
    // How long a whole run takes here, the range of the moments to kill it.
    reset();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Wait(Start(argv)), 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);

    // A fixed seed makes the kill moments a fixed function of the measured run time.
    std::mt19937 moments(14);
    // Kill moments run from 0 to 1.2 times a whole run, so some kills land after the program has
    // finished. For example, a 50000 us run gives moments up to 60000 us.
    std::uniform_int_distribution<long> moment(0, whole.count() * 6 / 5);
    const std::regex temporaryName(R"(\.ruvelt-.*\.tmp)");
    int allOld = 0, allNew = 0, between = 0;
    for (int run = 0; run < 300; ++run) {
        reset();
        const long killedAt = moment(moments);
        const pid_t pid = Start(argv);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(killedAt));
        ::kill(pid, SIGKILL);
        Wait(pid);

        SCOPED_TRACE("killed after " + std::to_string(killedAt) + " us of " + std::to_string(whole.count()));
        int news = 0, strays = 0;
        for (const auto& entry : fs::directory_iterator(out)) {
            const std::string name = entry.path().filename().string();
            const Bytes bytes = ReadFileBytes(entry.path().string());
            const auto target = std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.name == name; });
            if (target != targets.end()) {
                // A target counts as new only if it matches the reference bytes. An odd target has
                // no old contents, so it can only pass as new.
                const bool isNew = bytes == target->converted, isOld = target->old && bytes == *target->old;
                EXPECT_TRUE(isNew || isOld) << name << " holds " << bytes.size() << " bytes, neither old nor new";
                news += isNew;
                continue;
            }
            // Any file that is not a target name is a stray. It must be a temporary name holding
            // one target's whole new contents, and at most one may exist.
            ++strays;
            EXPECT_TRUE(std::regex_match(name, temporaryName)) << name << " is left in the folder";
            EXPECT_TRUE(std::any_of(targets.begin(), targets.end(), [&](const Target& t) { return t.converted == bytes; }))
                << name << " holds no target's new contents whole";
        }
        EXPECT_LE(strays, 1);
        // Runs are tallied by how many targets were new, which shows whether the kills fell
        // before, during and after the work.
        if (news == 0)
            ++allOld;
        else if (news == static_cast<int>(targets.size()))
            ++allNew;
        else
            ++between;
        // Stops at the first failing run, so the report carries that run's kill moment and is not
        // repeated 300 times.
        if (HasFailure())
            break;
    }
    std::cout << "kills with every target old: " << allOld << ", every target new: " << allNew
              << ", some of each: " << between << " (a whole run: " << whole.count() << " us)\n";
}
