#pragma once

// Memory straight from the system, for the large stores of a picture
// (runtime/LargeMemory.h lays them out), and how much the machine has.
// Primitives: one implementation per platform.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace ruvelt::system {

// The memory installed in the machine, in bytes; 0 when unknown.
std::uint64_t InstalledMemory();

// Large stores are laid out in huge pages of this size, on every platform,
// so that what a discard gives back does not depend on the system.
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Zero-filled memory of its own for size bytes (not 0), starting on a
// kHugePage boundary; nullptr when it cannot be had. hugePages is a wish:
// systems that cannot grant it use small pages.
void* ReserveMemory(std::size_t size, bool hugePages);
void ReleaseMemory(void* memory, std::size_t size);
// Gives back [memory, memory + length), whole pages of memory reserved
// above; they read as zero afterwards. Nothing when done; the system's
// reason where it takes the pages back and must grant them again (Windows)
// and refuses to: the pages are then out of reach.
std::optional<std::string> ZeroPages(void* memory, std::size_t length);

} // namespace ruvelt::system
