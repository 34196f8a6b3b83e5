// Files, handles and the process through POSIX calls.

#include "runtime/system/Files.h"

#include "runtime/Exception.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvelt::system {

namespace {

int Descriptor(NativeHandle handle)
{
    return static_cast<int>(handle);
}

} // namespace

std::string LastSystemReason()
{
    return ErrnoText(errno);
}

bool CloseNative(NativeHandle handle)
{
    return ::close(Descriptor(handle)) == 0;
}

NativeHandle OpenForReading(const std::string& name, std::uint64_t& size, std::string& reason)
{
    // O_NONBLOCK keeps a FIFO without a writer from hanging the open; such
    // files are refused right after.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        reason = LastSystemReason();
        return kNoHandle;
    }
    struct stat info {};
    const bool stated = ::fstat(fd, &info) == 0;
    if (!stated || !S_ISREG(info.st_mode)) {
        reason = !stated ? LastSystemReason()
                 : S_ISDIR(info.st_mode) ? ErrnoText(EISDIR) : std::string(kNotRegularFile);
        ::close(fd);
        return kNoHandle;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return fd;
}

std::ptrdiff_t ReadSomeAt(NativeHandle file, std::uint64_t position, void* buffer, std::size_t count)
{
    for (;;) {
        const ssize_t got = ::pread(Descriptor(file), buffer, count, static_cast<off_t>(position));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

std::ptrdiff_t WriteSome(NativeHandle file, const void* data, std::size_t count)
{
    for (;;) {
        const ssize_t put = ::write(Descriptor(file), data, count);
        if (put >= 0 || errno != EINTR)
            return put;
    }
}

NativeHandle OpenForUpdating(const std::string& name)
{
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    return fd < 0 ? kNoHandle : fd;
}

// A lock of the open file itself (OFD), which the process's other opens
// of the file cannot share either, on kernels that have it; a process's
// lock elsewhere. NFS carries both to the server.
FileHold HoldFile(NativeHandle file)
{
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int result = ::fcntl(Descriptor(file), F_OFD_SETLK, &whole);
    if (result != 0 && errno == EINVAL)
        result = ::fcntl(Descriptor(file), F_SETLK, &whole);
    if (result == 0)
        return FileHold::Taken;
    return errno == EAGAIN || errno == EACCES ? FileHold::Refused : FileHold::NotKept;
}

std::int64_t FileSize(NativeHandle file)
{
    struct stat info {};
    return ::fstat(Descriptor(file), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

std::ptrdiff_t WriteSomeAt(NativeHandle file, std::uint64_t position, const void* data, std::size_t count)
{
    for (;;) {
        const ssize_t put = ::pwrite(Descriptor(file), data, count, static_cast<off_t>(position));
        if (put >= 0 || errno != EINTR)
            return put;
    }
}

bool CutFile(NativeHandle file, std::uint64_t size)
{
    return ::ftruncate(Descriptor(file), static_cast<off_t>(size)) == 0;
}

bool SyncFile(NativeHandle file)
{
    // A file system without syncs (a pipe's, some FUSE ones) has nothing
    // to make durable.
    return ::fdatasync(Descriptor(file)) == 0 || errno == EINVAL || errno == ENOSYS;
}

std::FILE* CreateFileForWriting(const std::string& name)
{
    return std::fopen(name.c_str(), "w");
}

unsigned long ProcessNumber()
{
    return static_cast<unsigned long>(::getpid());
}

std::string HostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

bool ProcessRuns(unsigned long process)
{
    // EPERM: it runs, as another user.
    return ::kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH;
}

bool RemoveFile(const std::string& name)
{
    return ::unlink(name.c_str()) == 0;
}

} // namespace ruvelt::system
