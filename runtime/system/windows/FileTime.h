#pragma once

// File times on Windows count 100-nanosecond steps from 1601 (FILETIME);
// inside the program a time is a std::timespec from 1970, as on other
// systems.

#include <ctime>
#include <optional>

#include <windows.h>

namespace ruvelt::system {

// Nothing for a time before 1601, which a FILETIME cannot hold.
std::optional<FILETIME> FileTimeFromTimespec(const std::timespec& time);
std::timespec TimespecFromFileTime(const FILETIME& time);

} // namespace ruvelt::system
