// Memory through mmap and madvise.

#include "runtime/system/Memory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace ruvelt::system {

std::uint64_t InstalledMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

void* ReserveMemory(std::size_t size, bool hugePages)
{
    // One huge page more than asked for, so that a boundary falls inside;
    // the parts before it and after the end go back at once.
    const std::size_t reserved = size + kHugePage;
    void* mapped = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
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

void ReleaseMemory(void* memory, std::size_t size)
{
    ::munmap(memory, size);
}

std::optional<std::string> ZeroPages(void* memory, std::size_t length)
{
    ::madvise(memory, length, MADV_DONTNEED);
    return std::nullopt;
}

} // namespace ruvelt::system
