/*
 * Converts between a std::timespec counted from 1970 and a FILETIME counting 100-nanosecond steps
 * from 1601, by scaling seconds to steps and shifting by kUnixEpoch.
 */
#include "runtime/system/windows/FileTime.h"

namespace ruvelt::system {

namespace {

constexpr long long kStepsPerSecond = 10000000LL;
// 1970 in steps from 1601.
constexpr long long kUnixEpoch = 116444736000000000LL;

} // namespace

std::optional<FILETIME> FileTimeFromTimespec(const std::timespec& time)
{
    // Nanoseconds below a whole step are dropped; e.g. tv_sec 0 and tv_nsec 150 give kUnixEpoch +
    // 1.
    const long long steps = static_cast<long long>(time.tv_sec) * kStepsPerSecond + time.tv_nsec / 100 + kUnixEpoch;
    if (steps < 0)
        return std::nullopt;
    return FILETIME{static_cast<DWORD>(steps & 0xFFFFFFFF), static_cast<DWORD>(steps >> 32)};
}

std::timespec TimespecFromFileTime(const FILETIME& time)
{
    const long long steps =
        static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime) -
        kUnixEpoch;
    long long seconds = steps / kStepsPerSecond, rest = steps % kStepsPerSecond;
    // Division truncates toward zero, so a time before 1970 leaves a negative rest; e.g. steps -1
    // gives seconds 0 and rest -1, which become -1 and 9999999, so tv_nsec is 999999900.
    if (rest < 0) {
        --seconds;
        rest += kStepsPerSecond;
    }
    std::timespec result{};
    result.tv_sec = static_cast<std::time_t>(seconds);
    result.tv_nsec = static_cast<long>(rest * 100);
    return result;
}

} // namespace ruvelt::system
