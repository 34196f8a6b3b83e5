// The stages of writing a target on Linux: POSIX calls, and Linux's own
// where they do better (O_TMPFILE, syncfs, fallocate, extended attributes).
//
// A new file is made unnamed (O_TMPFILE) where the file system allows it
// (ext4, xfs, btrfs, f2fs, tmpfs), so a crash before it is named leaves
// nothing behind; it gets a name only in Publish: straight the target's name
// when there was no target, otherwise a temporary name that the rename
// replaces at once. Elsewhere it is a named temporary file from the start.

#include "runtime/system/Staging.h"

#include "runtime/Exception.h"
#include "runtime/system/Handle.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace ruvelt::system {

namespace {

// The descriptor a handle holds.
int Fd(const Handle& handle)
{
    return static_cast<int>(handle.Get());
}

// The modification time is the last change made to a written file: any
// later write would replace it. A file system that refuses it keeps the
// time of the writing, which only makes the file look newly changed.
void SetModificationTime(int fd, const std::optional<std::timespec>& time)
{
    if (!time)
        return;
    const struct timespec times[2] = {{0, UTIME_OMIT}, *time}; // the access time stays
    static_cast<void>(::futimens(fd, times));
}

void SyncDescriptor(int fd)
{
    if (::fsync(fd) != 0)
        Raise(Failure::StreamWrite, ErrnoText(errno));
}

// One sync of the whole file system that holds fd, where its sync writes
// and waits for every file's data and metadata and reports what failed.
bool SyncFileSystemOf(int fd)
{
    static constexpr unsigned long long kTrusted[] = {EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC,
                                                     F2FS_SUPER_MAGIC, TMPFS_MAGIC};
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0)
        return false;
    const auto type = static_cast<unsigned long long>(info.f_type);
    if (std::find(std::begin(kTrusted), std::end(kTrusted), type) == std::end(kTrusted))
        return false;
    return ::syncfs(fd) == 0;
}

std::string FolderOf(const std::string& fileName)
{
    const std::string prefix = FolderPrefix(fileName);
    return prefix.empty() ? std::string(".") : prefix;
}

// How a try at a temporary name went, by what the system said.
Attempt AttemptFrom(bool made)
{
    return made ? Attempt::Made : errno == EEXIST ? Attempt::NameTaken : Attempt::Failed;
}

// An unnamed file is named through /proc, the way that needs no privilege.
bool UnnamedFilesCanBeNamed()
{
    static const bool procMounted = ::access("/proc/self/fd", X_OK) == 0;
    return procMounted;
}

bool LinkUnnamed(int fd, const std::string& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The new file for a target: unnamed where the system can, else by a
// temporary name (returned in temporaryName). Invalid descriptor and errno
// on failure.
Handle CreateNewFile(const std::string& targetPath, mode_t mode, std::string& temporaryName)
{
    temporaryName.clear();
    if (UnnamedFilesCanBeNamed()) {
        Handle unnamed(::open(FolderOf(targetPath).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        // EOPNOTSUPP: the file system cannot; EISDIR: the kernel does not know O_TMPFILE.
        if (unnamed.Valid() || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return unnamed;
    }
    Handle named;
    WithTemporaryName(FolderPrefix(targetPath), temporaryName, [&](const std::string& name) {
        named = Handle(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
        return AttemptFrom(named.Valid());
    });
    return named;
}

// --- Extended attributes and access control lists ---------------------------
// (Linux keeps a file's ACLs as the extended attributes system.posix_acl_*.)

// The names of a list as the system gives it, each ending in a zero byte.
std::vector<std::string> SplitNames(ssize_t size, const std::vector<char>& buffer)
{
    std::vector<std::string> names;
    for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
        std::string name(&buffer[at]);
        at += name.size() + 1;
        names.push_back(std::move(name));
    }
    return names;
}

// The names, or nothing when they cannot be read. A file system without
// extended attributes has none.
template <typename List>
std::optional<std::vector<std::string>> AttributeNames(List list)
{
    for (;;) {
        const ssize_t needed = list(nullptr, 0);
        if (needed < 0)
            return errno == ENOTSUP ? std::optional(std::vector<std::string>{}) : std::nullopt;
        std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
        const ssize_t size = list(buffer.data(), buffer.size());
        if (size >= 0)
            return SplitNames(size, buffer);
        if (errno != ERANGE) // ERANGE: an attribute was added meanwhile
            return std::nullopt;
    }
}

std::optional<std::vector<char>> AttributeValue(const std::string& path, const std::string& name)
{
    for (;;) {
        const ssize_t needed = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (needed < 0)
            return std::nullopt;
        std::vector<char> value(static_cast<std::size_t>(needed));
        const ssize_t size = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (size >= 0) {
            value.resize(static_cast<std::size_t>(size));
            return value;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
}

bool IsAccessControlList(const std::string& name)
{
    return name.rfind("system.posix_acl_", 0) == 0;
}

// Gives the new file the old one's attributes, and drops an access control
// list that it took from its folder's default where the old file had none.
bool CopyExtendedAttributes(const std::string& oldPath, int newFile)
{
    const auto names = AttributeNames(
        [&](char* buffer, std::size_t size) { return ::listxattr(oldPath.c_str(), buffer, size); });
    const auto inherited =
        AttributeNames([&](char* buffer, std::size_t size) { return ::flistxattr(newFile, buffer, size); });
    if (!names || !inherited)
        return false;
    for (const std::string& name : *names) {
        const auto value = AttributeValue(oldPath, name);
        if (!value || ::fsetxattr(newFile, name.c_str(), value->data(), value->size(), 0) != 0)
            return false;
    }
    for (const std::string& name : *inherited) {
        if (IsAccessControlList(name) && std::find(names->begin(), names->end(), name) == names->end() &&
            ::fremovexattr(newFile, name.c_str()) != 0)
            return false;
    }
    return true;
}

// Gives the new file everything of the old one that a rename would
// otherwise drop; false when something cannot be given (another user's file,
// a group the user is not in, attributes the user may not set).
bool TakeOverAttributes(const struct stat& old, const std::string& oldPath, int newFile)
{
    struct stat mine {};
    if (::fstat(newFile, &mine) != 0)
        return false;
    if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) && ::fchown(newFile, old.st_uid, old.st_gid) != 0)
        return false;
    // After the owner: a change of owner clears the set-user-ID bit.
    if (::fchmod(newFile, old.st_mode & 07777) != 0)
        return false;
    return CopyExtendedAttributes(oldPath, newFile);
}

// --- The three kinds of staged target -----------------------------------------

// The old file, written in place: it keeps its name, links, owner and
// attributes.
class InPlaceFile final : public StagedTarget {
public:
    InPlaceFile(Handle file, std::uint64_t device) : file_(std::move(file)), device_(device) {}
    std::optional<std::uint64_t> FileSystem() const override { return device_; }
    void Sync() override { SyncDescriptor(Fd(file_)); }
    void Publish() override {}
    std::string ChangedFolder() const override { return {}; }
    bool SyncFileSystem() override { return SyncFileSystemOf(Fd(file_)); }

private:
    Handle file_;
    std::uint64_t device_;
};

// A new file that takes the target's name when published.
class NewFile final : public StagedTarget {
public:
    NewFile(std::string fileName, std::string path, bool replaces, Handle file, std::string temporaryName,
            std::uint64_t device)
        : fileName_(std::move(fileName)), path_(std::move(path)), replaces_(replaces), file_(std::move(file)),
          temporaryName_(std::move(temporaryName)), device_(device)
    {
    }
    ~NewFile() override
    {
        if (!temporaryName_.empty())
            ::unlink(temporaryName_.c_str());
    }

    std::optional<std::uint64_t> FileSystem() const override { return device_; }
    void Sync() override { SyncDescriptor(Fd(file_)); }
    std::string ChangedFolder() const override { return FolderOf(path_); }
    bool SyncFileSystem() override { return SyncFileSystemOf(Fd(file_)); }
    int File() const { return Fd(file_); }

    void Publish() override
    {
        if (unnamed_ && !NameUnnamed())
            Raise(Failure::CannotCreateFile, {fileName_}, ErrnoText(errno));
        if (temporaryName_.empty())
            return;
        if (::rename(temporaryName_.c_str(), path_.c_str()) != 0)
            Raise(Failure::CannotCreateFile, {fileName_}, ErrnoText(errno));
        temporaryName_.clear();
    }

private:
    // Names the unnamed file: straight the target's name where there was
    // none (nothing is replaced, so nothing can be seen half done), else a
    // temporary name for the rename.
    bool NameUnnamed()
    {
        unnamed_ = false;
        if (!replaces_ && LinkUnnamed(Fd(file_), path_))
            return true;
        if (!replaces_ && errno != EEXIST)
            return false;
        return WithTemporaryName(FolderPrefix(path_), temporaryName_, [&](const std::string& name) {
            return AttemptFrom(LinkUnnamed(Fd(file_), name));
        });
    }

    std::string fileName_;
    std::string path_;
    bool replaces_;
    Handle file_;
    std::string temporaryName_;
    bool unnamed_ = temporaryName_.empty();
    std::uint64_t device_;
};

// --- Choosing and writing ---------------------------------------------------------

// A device or FIFO is written where it stands. Opening must not wait for a
// FIFO's reader; one without a reader cannot take the file.
void WriteIntoDeviceOrFifo(const std::string& fileName, std::span<const std::uint8_t> data)
{
    Handle file(::open(fileName.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.Valid())
        Raise(Failure::CannotCreateFile, {fileName}, ErrnoText(errno));
    const int flags = ::fcntl(Fd(file), F_GETFL);
    if (flags < 0 || ::fcntl(Fd(file), F_SETFL, flags & ~O_NONBLOCK) < 0)
        Raise(Failure::CannotCreateFile, {fileName}, ErrnoText(errno));
    WriteAll(Fd(file), data);
    if (!file.Close())
        Raise(Failure::StreamWrite, ErrnoText(errno));
}

// The name to replace: a symbolic link is followed, so that the file it
// points to is replaced and the link stays.
std::string ResolvedName(const std::string& fileName)
{
    struct stat link {};
    if (::lstat(fileName.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return fileName;
    char* resolved = ::realpath(fileName.c_str(), nullptr);
    if (!resolved)
        return fileName;
    std::string name(resolved);
    std::free(resolved);
    return name;
}

// Cuts the file back to its old size after a failed reservation, which
// frees what was reserved beyond its end. The old contents are untouched
// either way.
void TakeBack(int fd, off_t oldSize)
{
    [[maybe_unused]] const int ignored = ::ftruncate(fd, oldSize);
}

// Room for the whole new contents, before any old byte changes: blocks are
// allocated for the full length without changing the file's size. Where the
// file system cannot reserve, the part beyond the old end is written first,
// and taken back if it does not fit.
void ReserveInPlace(int fd, off_t oldSize, std::span<const std::uint8_t> data)
{
    const auto length = static_cast<off_t>(data.size());
    if (length == 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length) == 0)
        return;
    if (const int error = errno; error != EOPNOTSUPP && error != ENOSYS) {
        TakeBack(fd, oldSize);
        Raise(Failure::StreamWrite, ErrnoText(error));
    }
    for (off_t at = oldSize; at < length;) {
        const ssize_t written = ::pwrite(fd, data.data() + at, static_cast<std::size_t>(length - at), at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const std::string reason = written < 0 ? ErrnoText(errno) : std::string(kWroteNothing);
            TakeBack(fd, oldSize);
            Raise(Failure::StreamWrite, reason);
        }
        at += written;
    }
}

std::unique_ptr<StagedTarget> WriteInPlace(const std::string& fileName, const std::string& path,
                                           const struct stat& old, std::span<const std::uint8_t> data,
                                           const std::optional<std::timespec>& modificationTime)
{
    Handle file(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!file.Valid())
        Raise(Failure::CannotCreateFile, {fileName}, ErrnoText(errno));
    ReserveInPlace(Fd(file), old.st_size, data);
    WriteAll(Fd(file), data);
    if (::ftruncate(Fd(file), static_cast<off_t>(data.size())) != 0)
        Raise(Failure::StreamWrite, ErrnoText(errno));
    SetModificationTime(Fd(file), modificationTime);
    return std::make_unique<InPlaceFile>(std::move(file), static_cast<std::uint64_t>(old.st_dev));
}

bool FolderRefuses(int error)
{
    return error == EACCES || error == EPERM;
}

} // namespace

std::unique_ptr<StagedTarget> StageOnSystem(const std::string& fileName, std::span<const std::uint8_t> data,
                                            std::optional<std::timespec> modificationTime)
{
    const std::string path = ResolvedName(fileName);

    std::optional<struct stat> existing;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        existing = info;
    else if (errno != ENOENT)
        Raise(Failure::CannotCreateFile, {fileName}, ErrnoText(errno));

    if (existing && S_ISDIR(existing->st_mode))
        Raise(Failure::CannotCreateFile, {fileName}, ErrnoText(EISDIR));
    if (existing && !S_ISREG(existing->st_mode)) {
        WriteIntoDeviceOrFifo(fileName, data);
        return WrittenDevice();
    }
    // A read-only file cannot be replaced, not even by a privileged user, and
    // neither can a file we may not write.
    if (existing && ((existing->st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0))
        Raise(Failure::CannotCreateFile, {fileName}, ErrnoText(EACCES));
    // A rename would leave the other links with the old contents.
    if (existing && existing->st_nlink > 1)
        return WriteInPlace(fileName, path, *existing, data, modificationTime);

    std::string temporaryName;
    Handle file = CreateNewFile(path, existing ? existing->st_mode & 07777 : 0666, temporaryName);
    if (!file.Valid()) {
        if (existing && FolderRefuses(errno))
            return WriteInPlace(fileName, path, *existing, data, modificationTime);
        Raise(Failure::CannotCreateFile, {fileName}, ErrnoText(errno));
    }
    struct stat created {};
    if (::fstat(Fd(file), &created) != 0)
        Raise(Failure::CannotCreateFile, {fileName}, ErrnoText(errno));
    auto staged = std::make_unique<NewFile>(fileName, path, existing.has_value(), std::move(file),
                                            std::move(temporaryName), static_cast<std::uint64_t>(created.st_dev));
    if (existing && !TakeOverAttributes(*existing, path, staged->File())) {
        staged.reset();
        return WriteInPlace(fileName, path, *existing, data, modificationTime);
    }
    WriteAll(staged->File(), data);
    SetModificationTime(staged->File(), modificationTime);
    // Starts the disk's work now, so that the sync later has less to wait for.
    static_cast<void>(::sync_file_range(staged->File(), 0, 0, SYNC_FILE_RANGE_WRITE));
    return staged;
}

void SyncFolder(const std::string& folder)
{
    Handle handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder the user may enter but not read cannot be synced by them.
    if (!handle.Valid()) {
        if (errno == EACCES)
            return;
        Raise(Failure::StreamWrite, ErrnoText(errno));
    }
    // Some file systems have nothing to sync for a folder.
    if (::fsync(Fd(handle)) != 0 && errno != EINVAL && errno != EROFS)
        Raise(Failure::StreamWrite, ErrnoText(errno));
}

} // namespace ruvelt::system
