// Files, handles and the process through POSIX calls.

#include "runtime/system/Files.h"

#include "runtime/Exception.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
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
        return NoHandle;
    }
    struct stat info {};
    const bool stated = ::fstat(fd, &info) == 0;
    if (!stated || !S_ISREG(info.st_mode)) {
        reason = !stated ? LastSystemReason()
                 : S_ISDIR(info.st_mode) ? ErrnoText(EISDIR) : std::string(NotRegularFile);
        ::close(fd);
        return NoHandle;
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

std::FILE* CreateFileForWriting(const std::string& name)
{
    return std::fopen(name.c_str(), "w");
}

unsigned long ProcessNumber()
{
    return static_cast<unsigned long>(::getpid());
}

} // namespace ruvelt::system
