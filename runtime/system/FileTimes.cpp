/*
 * IsUpToDate compares seconds first and nanoseconds only on a tie, so equal times count as up to
 * date; a target at 10 s 0 ns against a source at 10 s 5 ns is not.
 */
#include "runtime/system/FileTimes.h"

namespace ruvelt::system {

bool IsUpToDate(const std::string& source, const std::string& target)
{
    const std::optional<std::timespec> sourceTime = ModificationTime(source);
    const std::optional<std::timespec> targetTime = ModificationTime(target);
    if (!sourceTime || !targetTime)
        return false;
    if (targetTime->tv_sec != sourceTime->tv_sec)
        return targetTime->tv_sec > sourceTime->tv_sec;
    return targetTime->tv_nsec >= sourceTime->tv_nsec;
}

} // namespace ruvelt::system
