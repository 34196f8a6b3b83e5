// Memory through VirtualAlloc.

#include "runtime/system/Memory.h"

#include "runtime/system/windows/ErrorText.h"

#include <windows.h>

namespace ruvelt::system {

std::uint64_t InstalledMemory()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return ::GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

// Windows hands out memory on 64 KiB boundaries. The reservation takes one
// huge page more than asked for, so that a boundary falls inside, and only
// the part from there on is committed; releasing finds the reservation's
// start again. Large pages need a privilege that users do not have, so
// hugePages goes unused.
void* ReserveMemory(std::size_t size, bool)
{
    void* reserved = ::VirtualAlloc(nullptr, size + kHugePage, MEM_RESERVE, PAGE_NOACCESS);
    if (!reserved)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(reserved);
    void* aligned = reinterpret_cast<void*>((start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1});
    if (!::VirtualAlloc(aligned, size, MEM_COMMIT, PAGE_READWRITE)) {
        ::VirtualFree(reserved, 0, MEM_RELEASE);
        return nullptr;
    }
    return aligned;
}

void ReleaseMemory(void* memory, std::size_t)
{
    MEMORY_BASIC_INFORMATION region{};
    if (::VirtualQuery(memory, &region, sizeof region) == sizeof region)
        ::VirtualFree(region.AllocationBase, 0, MEM_RELEASE);
}

// Decommitted pages come back zero-filled when committed again. Between the
// two another thread may take the commit charge they gave back.
std::optional<std::string> ZeroPages(void* memory, std::size_t length)
{
    if (::VirtualFree(memory, length, MEM_DECOMMIT) && !::VirtualAlloc(memory, length, MEM_COMMIT, PAGE_READWRITE))
        return LastErrorText();
    return std::nullopt;
}

} // namespace ruvelt::system
