#pragma once

#include <cstddef>

namespace ruvelt {

// Zero-filled memory of its own mapping for a whole picture's worth of data,
// from size bytes on that kLargeMemoryFrom allows. It starts on a 2 MiB
// boundary and asks the system for huge pages: filling it then takes one
// page fault per 2 MiB instead of one per 4 KiB, and at 4 KiB the faults
// cost more than the bytes they make room for. Pages nothing touches cost
// nothing either way. Without huge pages it works the same, only slower.
inline constexpr std::size_t kLargeMemoryFrom = std::size_t{4} << 20;

// nullptr when the memory cannot be had. Memory that is written here and
// there rather than filled in order takes small pages (hugePages false): on
// huge pages every write that lands far from the others would take 2 MiB.
void* MapLargeMemory(std::size_t size, bool hugePages = true);
void UnmapLargeMemory(void* memory, std::size_t size);
// Gives back the huge pages that lie wholly within [offset, offset + length)
// of memory mapped for size bytes, the end of the memory counting as the
// end of a page; they read as zero afterwards. On Windows, where the pages
// are committed again at once, a system out of memory makes this fail
// with EOutOfMemory "Out of memory".
void DiscardLargeMemory(void* memory, std::size_t size, std::size_t offset, std::size_t length);

} // namespace ruvelt
