#include "runtime/FileWrite.h"

#include "runtime/Exception.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Closes the descriptor on every path.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }
    // Closes now; a failed close can be the first report of a full disk.
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Removes the file on every path unless kept.
class TemporaryName {
public:
    explicit TemporaryName(std::string name) : name_(std::move(name)) {}
    ~TemporaryName()
    {
        if (!kept_)
            ::unlink(name_.c_str());
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

    const std::string& Name() const { return name_; }
    void Keep() { kept_ = true; }

private:
    std::string name_;
    bool kept_ = false;
};

void WriteAll(int fd, std::span<const std::uint8_t> data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            ThrowWriteError();
        data = data.subspan(static_cast<std::size_t>(written));
    }
}

// The folder that holds fileName, as a prefix ending in "/" (empty for the
// current folder).
std::string FolderPrefix(const std::string& fileName)
{
    const auto slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

// A name no other file in the folder has, and the new file by that name.
std::optional<std::pair<std::string, int>> CreateTemporaryFile(const std::string& folderPrefix, mode_t mode)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto tick = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".ruvelt-%ld-%u-%llx.tmp", static_cast<long>(::getpid()),
                      counter.fetch_add(1), tick & 0xFFFFFF);
        std::string name = folderPrefix + suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0)
            return std::pair{std::move(name), fd};
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

// A device or FIFO is written where it stands. Opening must not wait for a
// FIFO's reader; one without a reader cannot take the file.
void WriteIntoDeviceOrFifo(const std::string& fileName, std::span<const std::uint8_t> data)
{
    Descriptor file(::open(fileName.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0)
        ThrowCannotCreate(fileName);
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) < 0)
        ThrowCannotCreate(fileName);
    WriteAll(file.Get(), data);
    if (!file.Close())
        ThrowWriteError();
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

void ReplaceRegularFile(const std::string& fileName, const std::string& path,
                        const std::optional<struct stat>& existing, std::span<const std::uint8_t> data)
{
    // The new file has the replaced file's permission bits, or those the
    // umask leaves for a new one.
    const mode_t mode = existing ? existing->st_mode & 07777 : 0666;
    auto created = CreateTemporaryFile(FolderPrefix(path), mode);
    if (!created)
        ThrowCannotCreate(fileName);
    TemporaryName temporary(std::move(created->first));
    Descriptor file(created->second);
    if (existing) {
        // The umask must not narrow the bits of a replaced file. A privileged
        // user keeps its owner and group, anyone else its group where they
        // belong to it; otherwise the new file is simply ours.
        ::fchmod(file.Get(), mode);
        const bool ownerKept = ::fchown(file.Get(), existing->st_uid, existing->st_gid) == 0 ||
                               ::fchown(file.Get(), static_cast<uid_t>(-1), existing->st_gid) == 0;
        static_cast<void>(ownerKept);
    }
    WriteAll(file.Get(), data);
    if (!file.Close())
        ThrowWriteError();
    if (::rename(temporary.Name().c_str(), path.c_str()) != 0)
        ThrowCannotCreate(fileName);
    temporary.Keep();
}

} // namespace

void WriteWholeFile(const std::string& fileName, std::span<const std::uint8_t> data)
{
    if (fileName.empty() || fileName.back() == '/')
        ThrowCannotCreate(fileName);
    const std::string path = ResolvedName(fileName);

    std::optional<struct stat> existing;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        existing = info;
    else if (errno != ENOENT)
        ThrowCannotCreate(fileName);

    if (existing && S_ISDIR(existing->st_mode))
        ThrowCannotCreate(fileName);
    if (existing && !S_ISREG(existing->st_mode)) {
        WriteIntoDeviceOrFifo(fileName, data);
        return;
    }
    // A read-only file cannot be replaced, not even by a privileged user, and
    // neither can a file we may not write.
    if (existing && ((existing->st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0))
        ThrowCannotCreate(fileName);
    ReplaceRegularFile(fileName, path, existing, data);
}

} // namespace ruvelt
