// The stages of writing a target on Windows.
//
// The data goes into a new file by a temporary name in the target's folder,
// created without sharing (nobody else can open it while we hold it) and
// written through to the disk; Sync flushes it, Publish moves it over the
// target in one write-through move, after it has taken over the target's
// attributes and creation time. A failed write leaves an existing target as
// it was. A target that is read-only, a folder, or open in another
// program is refused before anything is written. A device (NUL, COM1) is
// written where it stands.
//
// Windows offers no sync of a whole file system to a user, and the move is
// durable when it returns, so each file is flushed by itself and no folder is
// synced.

#include "runtime/system/Staging.h"

#include "runtime/Exception.h"
#include "runtime/system/Handle.h"
#include "runtime/system/windows/ErrorText.h"
#include "runtime/system/windows/FileTime.h"
#include "runtime/system/windows/SystemNames.h"

#include <utility>

#include <windows.h>

namespace ruvelt::system {

namespace {

// The modification time is the last change made to a written file. A file
// system that refuses it keeps the time of the writing; a time before 1601
// is left out.
void SetModificationTime(HANDLE file, const std::optional<std::timespec>& time)
{
    if (!time)
        return;
    if (const std::optional<FILETIME> written = FileTimeFromTimespec(*time))
        static_cast<void>(::SetFileTime(file, nullptr, nullptr, &*written));
}

// The HANDLE a handle holds.
HANDLE Raw(const Handle& handle)
{
    return reinterpret_cast<HANDLE>(handle.Get());
}

Handle Take(HANDLE handle)
{
    return Handle(reinterpret_cast<NativeHandle>(handle));
}

// A name no other file in the folder has, and the new file by that name,
// which nobody else may open while we hold it. Invalid handle on failure.
Handle CreateTemporaryFile(const std::string& fileName, std::wstring& wideName)
{
    Handle file;
    std::string name;
    WithTemporaryName(FolderPrefix(fileName), name, [&](const std::string& tried) {
        const std::optional<std::wstring> wide = SystemName(tried);
        if (!wide)
            return Attempt::Failed;
        file = Take(::CreateFileW(wide->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
        wideName = *wide;
        return file.Valid() ? Attempt::Made : ::GetLastError() == ERROR_FILE_EXISTS ? Attempt::NameTaken : Attempt::Failed;
    });
    if (!file.Valid())
        wideName.clear();
    return file;
}

// What stands under the target's name now.
struct Existing {
    enum class Kind { None, File, Device };
    Kind kind = Kind::None;
    // A file's attributes and creation time, which its replacement takes over.
    DWORD attributes = 0;
    FILETIME created{};
};

// A file that is read-only, a folder, or open in another program (which
// the exclusive open below tells) cannot be replaced.
Existing Inspect(const std::string& fileName, const std::wstring& name)
{
    Existing existing;
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return existing;
        // A device name such as NUL has no attributes on some systems.
        if (error != ERROR_INVALID_PARAMETER && error != ERROR_INVALID_FUNCTION && error != ERROR_ACCESS_DENIED)
            Raise(Failure::CannotCreateFile, {fileName}, WindowsErrorText(error));
    } else if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
        Raise(Failure::CannotCreateFile, {fileName}, WindowsErrorText(ERROR_ACCESS_DENIED));
    }
    const Handle file = Take(::CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        Raise(Failure::CannotCreateFile, {fileName}, LastErrorText());
    if (::GetFileType(Raw(file)) != FILE_TYPE_DISK) {
        existing.kind = Existing::Kind::Device;
        return existing;
    }
    existing.kind = Existing::Kind::File;
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileInformationByHandle(Raw(file), &information)) {
        existing.attributes = information.dwFileAttributes;
        existing.created = information.ftCreationTime;
    }
    return existing;
}

// A replaced file keeps what it was besides its contents: hidden, system,
// archive and not-indexed, and when it was created. A file system that
// refuses them keeps the new file's own.
void KeepAttributes(HANDLE file, const Existing& old)
{
    if (old.kind != Existing::Kind::File)
        return;
    constexpr DWORD kKept =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    FILE_BASIC_INFO basic{};
    basic.CreationTime.LowPart = old.created.dwLowDateTime;
    basic.CreationTime.HighPart = static_cast<LONG>(old.created.dwHighDateTime);
    // Zero leaves the other times as they are; an attribute set of zero
    // would too, hence NORMAL when none is kept.
    basic.FileAttributes = (old.attributes & kKept) ? (old.attributes & kKept) : FILE_ATTRIBUTE_NORMAL;
    static_cast<void>(::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic));
}

void WriteIntoDevice(const std::string& fileName, const std::wstring& name, std::span<const std::uint8_t> data)
{
    Handle file = Take(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        Raise(Failure::CannotCreateFile, {fileName}, LastErrorText());
    WriteAll(file.Get(), data);
    if (!file.Close())
        Raise(Failure::StreamWrite, LastErrorText());
}

// The new file, held open until it is synced, which takes the target's
// place when published.
class NewFile final : public StagedTarget {
public:
    NewFile(std::string fileName, std::wstring name, std::wstring temporaryName, Handle file,
            std::uint64_t volume)
        : fileName_(std::move(fileName)), name_(std::move(name)), temporaryName_(std::move(temporaryName)),
          file_(std::move(file)), volume_(volume)
    {
    }
    ~NewFile() override
    {
        // Closed first: a file open without sharing cannot be removed.
        if (file_.Valid())
            file_.Close();
        if (!temporaryName_.empty())
            ::DeleteFileW(temporaryName_.c_str());
    }

    std::optional<std::uint64_t> FileSystem() const override { return volume_; }
    std::string ChangedFolder() const override { return {}; }
    bool SyncFileSystem() override { return false; }

    // Flushes and closes it: a file open without sharing cannot be moved.
    void Sync() override
    {
        if (!::FlushFileBuffers(Raw(file_)) || !file_.Close())
            Raise(Failure::StreamWrite, LastErrorText());
    }

    void Publish() override
    {
        if (file_.Valid())
            Sync();
        // Fails, among others, when another program has opened the target
        // since it was inspected.
        if (!::MoveFileExW(temporaryName_.c_str(), name_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            Raise(Failure::CannotCreateFile, {fileName_}, LastErrorText());
        temporaryName_.clear();
    }

    const Handle& Written() const { return file_; }

private:
    std::string fileName_;
    std::wstring name_;
    std::wstring temporaryName_;
    Handle file_;
    std::uint64_t volume_;
};

} // namespace

std::unique_ptr<StagedTarget> StageOnSystem(const std::string& fileName, std::span<const std::uint8_t> data,
                                            std::optional<std::timespec> modificationTime)
{
    const auto name = SystemName(fileName);
    if (!name)
        Raise(Failure::CannotCreateFile, {fileName}, WindowsErrorText(ERROR_NO_UNICODE_TRANSLATION));
    const Existing existing = Inspect(fileName, *name);
    if (existing.kind == Existing::Kind::Device) {
        WriteIntoDevice(fileName, *name, data);
        return WrittenDevice();
    }
    std::wstring temporaryName;
    Handle file = CreateTemporaryFile(fileName, temporaryName);
    if (!file.Valid())
        Raise(Failure::CannotCreateFile, {fileName}, LastErrorText());
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(Raw(file), &information)) {
        const std::string reason = LastErrorText();
        file.Close();
        ::DeleteFileW(temporaryName.c_str());
        Raise(Failure::CannotCreateFile, {fileName}, reason);
    }
    auto staged = std::make_unique<NewFile>(fileName, *name, std::move(temporaryName), std::move(file),
                                            information.dwVolumeSerialNumber);
    WriteAll(staged->Written().Get(), data);
    KeepAttributes(Raw(staged->Written()), existing);
    SetModificationTime(Raw(staged->Written()), modificationTime);
    return staged;
}

void SyncFolder(const std::string&) {}

} // namespace ruvelt::system
