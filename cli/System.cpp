#include "cli/System.h"

#include "runtime/Exception.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvelt::cli {

bool StandardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

std::vector<std::uint8_t> ReadStandardInput()
{
    std::vector<std::uint8_t> bytes;
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.empty() ? 64 * 1024 : bytes.size() * 2);
        const ssize_t got = ::read(STDIN_FILENO, bytes.data() + filled, bytes.size() - filled);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EReadError(std::string(messages::StreamRead));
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
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw EWriteError(std::string(messages::StreamWrite));
        data = data.subspan(static_cast<std::size_t>(put));
    }
}

namespace {

bool ModificationTime(const std::string& name, struct timespec& time)
{
    struct stat status {};
    if (::stat(name.c_str(), &status) != 0)
        return false;
    time = status.st_mtim;
    return true;
}

} // namespace

bool IsUpToDate(const std::string& source, const std::string& target)
{
    struct timespec sourceTime {}, targetTime {};
    if (!ModificationTime(source, sourceTime) || !ModificationTime(target, targetTime))
        return false;
    if (targetTime.tv_sec != sourceTime.tv_sec)
        return targetTime.tv_sec > sourceTime.tv_sec;
    return targetTime.tv_nsec >= sourceTime.tv_nsec;
}

void CopyModificationTime(const std::string& source, const std::string& target)
{
    struct timespec times[2] {};
    if (!ModificationTime(source, times[1]))
        return;
    times[0].tv_nsec = UTIME_OMIT; // the access time stays
    ::utimensat(AT_FDCWD, target.c_str(), times, 0);
}

} // namespace ruvelt::cli
