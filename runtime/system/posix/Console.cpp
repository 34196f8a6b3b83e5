// The standard streams and the processors through POSIX calls. A terminal
// takes the bytes of UTF-8 text and its control sequences as they are.

#include "runtime/system/Console.h"
#include "runtime/system/Native.h"

#include <algorithm>
#include <cerrno>

#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ruvelt::system {

std::ptrdiff_t ReadStandardInputSome(void* buffer, std::size_t count)
{
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, count);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

std::ptrdiff_t WriteStandardOutputSome(const void* data, std::size_t count)
{
    return WriteSome(STDOUT_FILENO, data, count);
}

unsigned TerminalColumns()
{
    winsize size{};
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

bool StandardErrorIsInteractive()
{
    return ::isatty(STDERR_FILENO) == 1;
}

int WriteToConsole(bool, std::string_view)
{
    return -1;
}

unsigned ProcessorsHeld()
{
    // A set wide enough for every processor the machine may have.
    const int width = std::max(static_cast<int>(::sysconf(_SC_NPROCESSORS_CONF)), CPU_SETSIZE);
    cpu_set_t* set = CPU_ALLOC(width);
    if (!set)
        return 0;
    const std::size_t size = CPU_ALLOC_SIZE(width);
    CPU_ZERO_S(size, set);
    const int held = ::sched_getaffinity(0, size, set) == 0 ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    return static_cast<unsigned>(std::max(held, 0));
}

} // namespace ruvelt::system
