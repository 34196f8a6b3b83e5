/*
 * Maps, zeroes in parts and unmaps large blocks through the system layer, turning a refused
 * zeroing into an out-of-memory failure.
 */
#include "runtime/LargeMemory.h"

#include "runtime/Exception.h"
#include "runtime/system/Memory.h"

#include <cstdint>
#include <utility>

namespace ruvelt {

using system::kHugePage;

void* MapLargeMemory(std::size_t size, bool hugePages)
{
    if (size == 0 || size > SIZE_MAX - kHugePage)
        return nullptr;
    return system::ReserveMemory(size, hugePages);
}

void DiscardLargeMemory(void* memory, std::size_t size, std::size_t offset, std::size_t length)
{
    if (!memory || offset >= size)
        return;
    // Clipped to size, then shrunk to whole huge pages: with 2 MiB pages, size 5 MiB, offset 1 MiB
    // and length 10 MiB give 2 MiB to 5 MiB, the memory's end counting as a page end.
    const std::size_t end = length < size - offset ? offset + length : size;
    const std::size_t first = (offset + kHugePage - 1) & ~(kHugePage - 1);
    const std::size_t last = end == size ? end : end & ~(kHugePage - 1);
    if (first >= last)
        return;
    if (std::optional<std::string> refused = system::ZeroPages(static_cast<std::uint8_t*>(memory) + first, last - first))
        Raise(Failure::OutOfMemory, std::move(*refused));
}

void UnmapLargeMemory(void* memory, std::size_t size)
{
    if (memory)
        system::ReleaseMemory(memory, size);
}

} // namespace ruvelt
