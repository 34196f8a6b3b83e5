/*
 * Writes bytes to a standard stream, and judges a target up to date when its modification time is
 * no older than its source's.
 */
#include "cli/System.h"

#include <cstdio>

namespace ruvelt::cli {

bool WriteBytes(Channel channel, std::string_view text)
{
    std::FILE* const stream = channel == Channel::Error ? stderr : stdout;
    const bool whole = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // The stream is flushed even after a short write, and the result is true only when both the
    // write and the flush succeed.
    return std::fflush(stream) == 0 && whole;
}

bool IsUpToDate(const std::string& source, const std::string& target)
{
    const std::optional<std::timespec> sourceTime = ModificationTime(source);
    const std::optional<std::timespec> targetTime = ModificationTime(target);
    // A file whose time cannot be read is never up to date.
    if (!sourceTime || !targetTime)
        return false;
    if (targetTime->tv_sec != sourceTime->tv_sec)
        return targetTime->tv_sec > sourceTime->tv_sec;
    return targetTime->tv_nsec >= sourceTime->tv_nsec;
}

} // namespace ruvelt::cli
