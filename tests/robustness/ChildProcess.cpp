/*
 * Runs a function or a program in a forked child whose standard output and error feed a pipe,
 * optionally under an address-space limit. The parent reads that pipe until end of file or the
 * deadline, killing the child and marking it hung when the deadline passes. It then reaps the
 * child with wait4 to collect its exit code or signal, its run time and its peak resident size.
 * RunInChild and RunProgramInChild wrap Run, and Describe turns the result into a failure message.
 */
#include "tests/robustness/ChildProcess.h"
#include "tests/support/Sanitizer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ruvelt::test {

namespace {

void EnterChild(int outputFd, const ChildLimits& limits)
{
    ::dup2(outputFd, STDOUT_FILENO);
    ::dup2(outputFd, STDERR_FILENO);
    ::close(outputFd);
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0)
        ::dup2(devNull, STDIN_FILENO);
    if (limits.addressSpace != 0) {
        const rlimit limit{limits.addressSpace, limits.addressSpace};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) {
            std::perror("setrlimit");
            // Exit code 125 marks a limit that could not be set. This keeps it apart from 126 (the
            // body returned) and 127 (exec failed).
            std::_Exit(125);
        }
    }
}

ChildOutcome Run(const std::function<void()>& child, const ChildLimits& limits)
{
    ChildOutcome outcome;
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of an exec'd program. The copies that dup2 makes onto
    // standard output and error survive the exec.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        outcome.output = "no pipe";
        return outcome;
    }
    // Flushes before forking so the child does not write the parent's buffered output a second
    // time.
    std::fflush(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        EnterChild(fds[1], limits);
        child();
        std::_Exit(126);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        outcome.output = "no fork";
        return outcome;
    }

    const auto deadline = start + std::chrono::seconds(limits.seconds);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            outcome.hung = true;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        // A poll timeout or a failed poll goes back to the deadline check rather than to read.
        if (ready <= 0)
            continue;
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file or a read error stops reading, and the child is then reaped.
        if (got <= 0)
            break;
        outcome.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);

    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.peakResidentKiB = usage.ru_maxrss;
    if (WIFEXITED(status))
        outcome.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status) && !outcome.hung)
        outcome.signal = WTERMSIG(status);
    return outcome;
}

} // namespace

std::string ChildOutcome::Describe() const
{
    std::string how = hung ? "hung" : signal != 0 ? "killed by signal " + std::to_string(signal)
                                                  : "exit code " + std::to_string(exitCode);
    // Converts peak KiB to MiB with integer division, so 262144 KiB is shown as 256 MiB.
    return how + ", peak " + std::to_string(peakResidentKiB / 1024) + " MiB, output: " + output;
}

ChildOutcome RunInChild(const std::function<int()>& body, const ChildLimits& limits)
{
    return Run([&] {
        const int code = body();
        std::fflush(nullptr);
        std::_Exit(code);
    }, limits);
}

ChildOutcome RunProgramInChild(const std::vector<std::string>& argv, const ChildLimits& limits)
{
    return Run([&] {
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        std::perror("execv");
        std::_Exit(127);
    }, limits);
}

bool AddressSpaceLimitsWork()
{
    return !kAddressSanitizer;
}

} // namespace ruvelt::test
