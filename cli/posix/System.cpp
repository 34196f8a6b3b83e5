// The standard streams and modification times through POSIX calls. The
// shell has expanded the wildcards of the command line already.

#include "cli/System.h"

#include "runtime/Exception.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>

#include <sched.h>

#include <sys/stat.h>
#include <unistd.h>

namespace ruvelt::cli {

bool StandardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

unsigned ProcessorsAvailable()
{
    // hardware_concurrency may report 0, so the machine's count is at least 1.
    const unsigned machine = std::max(std::thread::hardware_concurrency(), 1u);
    // A set wide enough for every processor the machine has.
    const int width = static_cast<int>(std::max(machine, static_cast<unsigned>(CPU_SETSIZE)));
    cpu_set_t* set = CPU_ALLOC(width);
    if (!set)
        return machine;
    const std::size_t size = CPU_ALLOC_SIZE(width);
    CPU_ZERO_S(size, set);
    // The call with process id 0 asks about the calling process, and CPU_COUNT_S counts the
    // processors it may run on. A failed call or a count of 0 falls back to the machine's count.
    const int held = ::sched_getaffinity(0, size, set) == 0 ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    return held > 0 ? static_cast<unsigned>(held) : machine;
}

// A terminal takes the bytes of UTF-8 text and its control sequences as
// they are.
bool WriteText(Channel channel, std::string_view text)
{
    return WriteBytes(channel, text);
}

std::FILE* CreateFileForWriting(const std::string& name)
{
    return std::fopen(name.c_str(), "w");
}

// The stream is left untouched and nullopt comes back, as the Windows version returns for a list
// that has no mark.
std::optional<std::string> WindowsTextList(std::istream&)
{
    return std::nullopt;
}

std::string NameFromListLine(std::string line)
{
    return line;
}

std::vector<std::string> SourceNames(const std::string& argument, bool)
{
    // Each argument gives exactly one name, itself, whatever the folders flag says.
    return {argument};
}

std::vector<std::uint8_t> ReadStandardInput()
{
    std::vector<std::uint8_t> bytes;
    std::size_t filled = 0;
    for (;;) {
        // The buffer grows only when full, at 64 KiB first and then by doubling. For example, 200
        // KiB of input fills 64, then 128, then 256 KiB, and the buffer is cut back to 200 KiB
        // after the read that returns 0.
        if (filled == bytes.size())
            bytes.resize(bytes.empty() ? 64 * 1024 : bytes.size() * 2);
        const ssize_t got = ::read(STDIN_FILENO, bytes.data() + filled, bytes.size() - filled);
        if (got == 0)
            break;
        if (got < 0) {
            // A read interrupted by a signal is retried. Any other error raises StreamRead with
            // the errno text.
            if (errno == EINTR)
                continue;
            Raise(Failure::StreamRead, ErrnoText(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

void WriteStandardOutput(std::span<const std::uint8_t> data)
{
    while (!data.empty()) {
        const ssize_t put = ::write(STDOUT_FILENO, data.data(), data.size());
        // An interrupted write is retried, and a short write moves the span past what was written
        // before looping. A write of zero bytes raises instead of looping forever.
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            Raise(Failure::StreamWrite, put < 0 ? ErrnoText(errno) : "the system wrote nothing");
        data = data.subspan(static_cast<std::size_t>(put));
    }
}

std::optional<std::timespec> ModificationTime(const std::string& name)
{
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0)
        return std::nullopt;
    // st_mtim carries both seconds and nanoseconds, which IsUpToDate compares in that order.
    return status.st_mtim;
}

std::filesystem::path PathFromName(const std::string& name)
{
    // On POSIX a name is just bytes, so path and name pass through without re-encoding.
    return name;
}

std::string NameFromPath(const std::filesystem::path& path)
{
    return path.string();
}

} // namespace ruvelt::cli
