#include "runtime/System.h"

#include "runtime/Exception.h"
#include "runtime/windows/ErrorText.h"
#include "runtime/windows/WideText.h"

#include <algorithm>
#include <cstdint>

#include <windows.h>

namespace ruvelt::system {

namespace {

HANDLE AsHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// Only a file on a disk: a folder does not open without backup semantics,
// and a console, a pipe or a device such as NUL or COM1 is no disk file.
bool IsRegularFile(HANDLE file)
{
    if (::GetFileType(file) != FILE_TYPE_DISK)
        return false;
    FILE_ATTRIBUTE_TAG_INFO info{};
    return ::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof info) &&
           (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& fileName)
{
    const auto wideName = WideFromUtf8(fileName);
    // Others may read the file while we do, but nobody may write it; a file
    // someone holds open for writing does not open.
    HANDLE file = wideName ? ::CreateFileW(wideName->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)
                           : INVALID_HANDLE_VALUE;
    LARGE_INTEGER size{};
    if (file == INVALID_HANDLE_VALUE || !IsRegularFile(file) || !::GetFileSizeEx(file, &size)) {
        const DWORD error = wideName ? ::GetLastError() : ERROR_NO_UNICODE_TRANSLATION;
        const std::string reason = error != ERROR_SUCCESS ? WindowsErrorText(error) : "not a regular file";
        if (file != INVALID_HANDLE_VALUE)
            ::CloseHandle(file);
        Raise(Failure::CannotOpenFile, {fileName}, reason);
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    size_ = static_cast<std::uint64_t>(size.QuadPart);
}

ReadOnlyFile::~ReadOnlyFile()
{
    ::CloseHandle(AsHandle(handle_));
}

std::size_t ReadOnlyFile::ReadAt(std::uint64_t position, void* buffer, std::size_t count)
{
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // One request takes at most what a DWORD counts.
        const auto ask = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        const std::uint64_t at = position + done;
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        if (!::ReadFile(AsHandle(handle_), out + done, ask, &got, &where)) {
            if (::GetLastError() == ERROR_HANDLE_EOF)
                break;
            Raise(Failure::StreamRead, LastErrorText());
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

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
    void* reserved = ::VirtualAlloc(nullptr, size + HugePage, MEM_RESERVE, PAGE_NOACCESS);
    if (!reserved)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(reserved);
    void* aligned = reinterpret_cast<void*>((start + HugePage - 1) & ~std::uintptr_t{HugePage - 1});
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
// two another thread may take the commit charge they gave back; the pages
// are then out of reach, and that is a failure of memory.
void ZeroPages(void* memory, std::size_t length)
{
    if (::VirtualFree(memory, length, MEM_DECOMMIT) && !::VirtualAlloc(memory, length, MEM_COMMIT, PAGE_READWRITE))
        Raise(Failure::OutOfMemory, LastErrorText());
}

} // namespace ruvelt::system
