#include "runtime/Stream.h"

#include "runtime/Exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvelt {

void TStream::ReadBuffer(void* buffer, std::size_t count)
{
    if (Read(buffer, count) != count)
        throw EReadError(std::string(messages::StreamRead));
}

std::vector<std::uint8_t> TStream::ReadAll()
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(Remaining()));
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
    bytes.resize(Read(bytes.data(), bytes.size()));
    return bytes;
}

TFileStream::TFileStream(const std::string& fileName)
{
    // O_NONBLOCK keeps a FIFO without a writer from hanging the open; such
    // files are refused right after.
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd_ >= 0)
            ::close(fd_);
        throw EFOpenError(messages::CannotOpenFile(fileName));
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
}

TFileStream::~TFileStream()
{
    ::close(fd_);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count)
{
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_, out + done, count - done, static_cast<off_t>(position_));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EReadError(std::string(messages::StreamRead));
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
        position_ += static_cast<std::uint64_t>(got);
    }
    return done;
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count)
{
    if (position_ >= bytes_.size())
        return 0;
    const std::size_t n = std::min<std::uint64_t>(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

} // namespace ruvelt
