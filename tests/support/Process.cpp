/*
 * Runs outside programs for tests and looks at this process. Both runners build spawn file actions
 * for descriptors 0 to 2, start the child through Spawn, which destroys those actions, and collect
 * its exit code through Wait. RunProgram sends output and errors to files in a TempDir and reads
 * them after the child exits. RunProgramWithTerminalStderr puts standard error on a
 * pseudo-terminal and drains it while the child runs, before waiting. ResidentKiB reads /proc, and
 * HoldsAsNobody runs a check in a forked child that has dropped its ids.
 */
#include "tests/support/Process.h"

#include "tests/support/TempDir.h"

#include <cerrno>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ruvelt::test {

namespace {

// The pointers refer into argv's strings and stay valid only while argv lives unchanged; the list
// ends with the null posix_spawn needs.
std::vector<char*> ArgumentPointers(const std::vector<std::string>& argv)
{
    std::vector<char*> pointers;
    for (const std::string& argument : argv)
        pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

pid_t Spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t& actions)
{
    std::vector<char*> pointers = ArgumentPointers(argv);
    pid_t pid = 0;
    // posix_spawn does no PATH search, so argv[0] must name the program's file; the child inherits
    // this process's environment.
    const int failed = ::posix_spawn(&pid, argv.at(0).c_str(), &actions, nullptr, pointers.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (failed)
        throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

int Wait(pid_t pid)
{
    int status = 0;
    // A wait cut short by a signal is retried.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    // -1 when the child ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string AsText(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input)
{
    // The folder lives until the function returns, after both files have been read.
    TempDir dir;
    const std::string out = dir.File("out"), err = dir.File("err");
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ProgramResult result;
    // Waiting first means the output files are complete when read.
    result.exitCode = Wait(Spawn(argv, actions));
    result.out = AsText(ReadFileBytes(out));
    result.err = AsText(ReadFileBytes(err));
    return result;
}

ProgramResult RunProgramWithTerminalStderr(const std::vector<std::string>& argv, unsigned short columns)
{
    // O_CLOEXEC keeps the master out of the child, so only the parent holds it.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        throw std::runtime_error("no pseudo-terminal");
    const winsize size{24, columns, 0, 0};
    // Rows are set to 24; columns 0 leaves the size untouched.
    if (columns != 0 && ::ioctl(master, TIOCSWINSZ, &size) != 0)
        throw std::runtime_error("the pseudo-terminal takes no size");
    // ptsname returns shared static storage, so the name is copied at once.
    const std::string slave = ::ptsname(master);

    TempDir dir;
    const std::string out = dir.File("out");
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::posix_spawn_file_actions_addopen(&actions, 2, slave.c_str(), O_RDWR | O_NOCTTY, 0);
    const pid_t pid = Spawn(argv, actions);

    // The terminal's buffer is small: read as the program writes, until its
    // side has closed (read fails with EIO).
    ProgramResult result;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // End of data, or an error such as EIO once the child's side has closed, ends the loop.
        if (got <= 0)
            break;
        result.err.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(master);
    // Waiting only after draining keeps a child that fills the terminal's buffer from blocking
    // while the parent blocks in waitpid.
    result.exitCode = Wait(pid);
    result.out = AsText(ReadFileBytes(out));
    return result;
}

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        // The line reads "VmRSS:" followed by the size in kB.
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        // Skips the rest of a line that does not match.
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

bool HoldsAsNobody(const std::function<bool()>& check)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // The group must be dropped first, since after setuid the process can no longer change it;
        // exit code 2 marks a failed switch.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    // True only for a normal exit with status 0; a failed fork or wait gives false.
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace ruvelt::test
