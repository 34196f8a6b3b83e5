#include "runtime/LargeMemory.h"

#include <cstdint>

#include <sys/mman.h>

namespace ruvelt {

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;

} // namespace

void* MapLargeMemory(std::size_t size, bool hugePages)
{
    if (size == 0 || size > SIZE_MAX - HugePage)
        return nullptr;
    // One huge page more than asked for, so that a boundary falls inside;
    // the parts before it and after the end go back at once.
    const std::size_t reserved = size + HugePage;
    void* mapped = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + HugePage - 1) & ~std::uintptr_t{HugePage - 1};
    const std::uintptr_t end = aligned + ((size + 4095) & ~std::size_t{4095});
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    if (start + reserved > end)
        ::munmap(reinterpret_cast<void*>(end), start + reserved - end);
    void* memory = reinterpret_cast<void*>(aligned);
    // Only advice: a system without huge pages refuses it and maps small ones.
    // Small pages are asked for as well, since a system may use huge pages
    // where nobody asked.
    ::madvise(memory, size, hugePages ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    return memory;
}

void DiscardLargeMemory(void* memory, std::size_t size, std::size_t offset, std::size_t length)
{
    if (!memory || offset >= size)
        return;
    const std::size_t end = length < size - offset ? offset + length : size;
    const std::size_t first = (offset + HugePage - 1) & ~(HugePage - 1);
    const std::size_t last = end == size ? end : end & ~(HugePage - 1);
    if (first < last)
        ::madvise(static_cast<std::uint8_t*>(memory) + first, last - first, MADV_DONTNEED);
}

void UnmapLargeMemory(void* memory, std::size_t size)
{
    if (memory)
        ::munmap(memory, size);
}

} // namespace ruvelt
