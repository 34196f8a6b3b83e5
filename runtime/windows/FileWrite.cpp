#include "runtime/FileWrite.h"

#include "runtime/Exception.h"
#include "runtime/windows/WideText.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <utility>

#include <windows.h>

// Windows: the data goes into a new file in the target's folder, held
// without sharing while it is written and flushed to the disk, which then
// takes the target's place in one move. A failed write leaves an existing
// target as it was; a target that is read-only, a folder, or open in
// another program is not replaced. A device (NUL, COM1) is written where it
// stands.

namespace ruvelt {

namespace {

[[noreturn]] void ThrowCannotCreate(const std::string& fileName)
{
    throw EFCreateError(messages::CannotCreateFile(fileName));
}

[[noreturn]] void ThrowWriteError()
{
    throw EWriteError(std::string(messages::StreamWrite));
}

// Closes the handle on every path.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle()
    {
        if (Valid())
            ::CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }
    bool Close()
    {
        const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
        return ::CloseHandle(handle) != 0;
    }

private:
    HANDLE handle_;
};

// Removes the file on every path unless kept.
class TemporaryName {
public:
    explicit TemporaryName(std::wstring name) : name_(std::move(name)) {}
    ~TemporaryName()
    {
        if (!kept_)
            ::DeleteFileW(name_.c_str());
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

    const std::wstring& Name() const { return name_; }
    void Keep() { kept_ = true; }

private:
    std::wstring name_;
    bool kept_ = false;
};

void WriteAll(HANDLE file, std::span<const std::uint8_t> data)
{
    while (!data.empty()) {
        const auto ask = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, data.data(), ask, &written, nullptr) || written == 0)
            ThrowWriteError();
        data = data.subspan(written);
    }
}

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// The folder that holds the file, as a prefix ending in a separator or a
// drive's colon (empty for the current folder).
std::wstring FolderPrefix(const std::wstring& name)
{
    const auto end = name.find_last_of(L"\\/:");
    return end == std::wstring::npos ? std::wstring() : name.substr(0, end + 1);
}

// A name no other file in the folder has, and the new file by that name,
// which nobody else may open while we hold it.
std::optional<std::pair<std::wstring, HANDLE>> CreateTemporaryFile(const std::wstring& folderPrefix)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = folderPrefix + L".ruvelt-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                            std::to_wstring(counter.fetch_add(1)) + L"-" +
                            std::to_wstring(::GetTickCount64() & 0xFFFFFF) + L".tmp";
        const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return std::pair{std::move(name), file};
        if (::GetLastError() != ERROR_FILE_EXISTS)
            return std::nullopt;
    }
    return std::nullopt;
}

enum class Existing { None, File, Device };

// What stands under the name now. A file that is read-only, a folder, or
// open in another program (which the exclusive open below tells) cannot be
// replaced.
Existing Inspect(const std::string& fileName, const std::wstring& name)
{
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return Existing::None;
        // A device name such as NUL has no attributes on some systems.
        if (error != ERROR_INVALID_PARAMETER && error != ERROR_INVALID_FUNCTION && error != ERROR_ACCESS_DENIED)
            ThrowCannotCreate(fileName);
    } else if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
        ThrowCannotCreate(fileName);
    }
    const Handle file(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
    if (!file.Valid())
        ThrowCannotCreate(fileName);
    return ::GetFileType(file.Get()) == FILE_TYPE_DISK ? Existing::File : Existing::Device;
}

void WriteIntoDevice(const std::string& fileName, const std::wstring& name, std::span<const std::uint8_t> data)
{
    Handle file(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        ThrowCannotCreate(fileName);
    WriteAll(file.Get(), data);
    if (!file.Close())
        ThrowWriteError();
}

void ReplaceFile(const std::string& fileName, const std::wstring& name, std::span<const std::uint8_t> data)
{
    auto created = CreateTemporaryFile(FolderPrefix(name));
    if (!created)
        ThrowCannotCreate(fileName);
    TemporaryName temporary(std::move(created->first));
    Handle file(created->second);
    WriteAll(file.Get(), data);
    if (!::FlushFileBuffers(file.Get()) || !file.Close())
        ThrowWriteError();
    // Fails, among others, when another program has opened the target
    // since it was inspected.
    if (!::MoveFileExW(temporary.Name().c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        ThrowCannotCreate(fileName);
    temporary.Keep();
}

} // namespace

void WriteWholeFile(const std::string& fileName, std::span<const std::uint8_t> data)
{
    const auto name = system::WideFromUtf8(fileName);
    if (!name || name->empty() || IsSeparator(name->back()))
        ThrowCannotCreate(fileName);
    switch (Inspect(fileName, *name)) {
    case Existing::Device:
        WriteIntoDevice(fileName, *name, data);
        return;
    case Existing::None:
    case Existing::File:
        ReplaceFile(fileName, *name, data);
        return;
    }
}

} // namespace ruvelt
