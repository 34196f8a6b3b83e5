// Files, handles and the process through the Windows API.

#include "runtime/system/Files.h"

#include "runtime/system/windows/ErrorText.h"
#include "runtime/system/windows/SystemNames.h"

#include <algorithm>

#include <windows.h>

namespace ruvelt::system {

namespace {

HANDLE AsHandle(NativeHandle handle)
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

// The most one call moves.
constexpr std::size_t kChunk = std::size_t{1} << 30;

} // namespace

std::string LastSystemReason()
{
    return LastErrorText();
}

bool CloseNative(NativeHandle handle)
{
    return ::CloseHandle(AsHandle(handle)) != 0;
}

NativeHandle OpenForReading(const std::string& name, std::uint64_t& size, std::string& reason)
{
    const auto wideName = SystemName(name);
    if (!wideName) {
        reason = WindowsErrorText(ERROR_NO_UNICODE_TRANSLATION);
        return kNoHandle;
    }
    // Others may read the file while we do, but nobody may write it; a file
    // someone holds open for writing does not open.
    const HANDLE file = ::CreateFileW(wideName->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = LastErrorText();
        return kNoHandle;
    }
    LARGE_INTEGER length{};
    const bool regular = IsRegularFile(file);
    if (!regular || !::GetFileSizeEx(file, &length)) {
        reason = regular ? LastErrorText() : std::string(kNotRegularFile);
        ::CloseHandle(file);
        return kNoHandle;
    }
    size = static_cast<std::uint64_t>(length.QuadPart);
    return reinterpret_cast<NativeHandle>(file);
}

std::ptrdiff_t ReadSomeAt(NativeHandle file, std::uint64_t position, void* buffer, std::size_t count)
{
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(position);
    where.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD got = 0;
    if (!::ReadFile(AsHandle(file), buffer, static_cast<DWORD>(std::min(count, kChunk)), &got, &where))
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return static_cast<std::ptrdiff_t>(got);
}

std::ptrdiff_t WriteSome(NativeHandle file, const void* data, std::size_t count)
{
    DWORD written = 0;
    if (!::WriteFile(AsHandle(file), data, static_cast<DWORD>(std::min(count, kChunk)), &written, nullptr))
        return -1;
    return static_cast<std::ptrdiff_t>(written);
}

NativeHandle OpenForUpdating(const std::string& name)
{
    const std::optional<std::wstring> wide = SystemName(name);
    if (!wide) {
        ::SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return kNoHandle;
    }
    // Shared for writing too, so that a second writer learns of the hold
    // from HoldFile, as on every system.
    const HANDLE file = ::CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<NativeHandle>(file);
}

// Windows' locks bind: while one is held, no other handle writes the file.
FileHold HoldFile(NativeHandle file)
{
    OVERLAPPED whole{};
    if (::LockFileEx(AsHandle(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
        return FileHold::Taken;
    return ::GetLastError() == ERROR_LOCK_VIOLATION ? FileHold::Refused : FileHold::NotKept;
}

std::int64_t FileSize(NativeHandle file)
{
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(AsHandle(file), &size) ? size.QuadPart : -1;
}

std::ptrdiff_t WriteSomeAt(NativeHandle file, std::uint64_t position, const void* data, std::size_t count)
{
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(position);
    where.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD put = 0;
    if (!::WriteFile(AsHandle(file), data, static_cast<DWORD>(std::min(count, kChunk)), &put, &where))
        return -1;
    return static_cast<std::ptrdiff_t>(put);
}

bool CutFile(NativeHandle file, std::uint64_t size)
{
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFileInformationByHandle(AsHandle(file), FileEndOfFileInfo, &end, sizeof end) != 0;
}

bool SyncFile(NativeHandle file)
{
    return ::FlushFileBuffers(AsHandle(file)) != 0;
}

std::FILE* CreateFileForWriting(const std::string& name)
{
    const std::optional<std::wstring> wide = SystemName(name);
    return wide ? ::_wfopen(wide->c_str(), L"wb") : nullptr;
}

unsigned long ProcessNumber()
{
    return ::GetCurrentProcessId();
}

std::string HostName()
{
    wchar_t name[256] = {};
    DWORD length = 255;
    if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &length))
        return {};
    return Utf8FromWide(std::wstring(name, length));
}

bool ProcessRuns(unsigned long process)
{
    const HANDLE handle = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process));
    // ERROR_INVALID_PARAMETER: no process has the number; any other refusal
    // (another user's process) leaves it running.
    if (!handle)
        return ::GetLastError() != ERROR_INVALID_PARAMETER;
    // A process that ended stays while someone holds a handle to it.
    const bool running = ::WaitForSingleObject(handle, 0) == WAIT_TIMEOUT;
    ::CloseHandle(handle);
    return running;
}

bool RemoveFile(const std::string& name)
{
    const std::optional<std::wstring> wide = SystemName(name);
    return wide && ::DeleteFileW(wide->c_str()) != 0;
}

} // namespace ruvelt::system
