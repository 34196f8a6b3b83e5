/*
 * ReadBuffer and ReadAll build on whichever Read a stream gives: a file stream reads through its
 * file from its own position, a memory stream copies from its span.
 */
#include "runtime/Stream.h"

#include "runtime/Exception.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace ruvelt {

void TStream::ReadBuffer(void* buffer, std::size_t count)
{
    if (const std::size_t got = Read(buffer, count); got != count)
        Raise(Failure::StreamRead, "the data ends after " + std::to_string(got) + " of " + std::to_string(count) +
                                       " bytes");
}

std::vector<std::uint8_t> TStream::ReadAll()
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(Remaining()));
    } catch (const std::bad_alloc&) {
        Raise(Failure::OutOfMemory, std::to_string(Remaining()) + " bytes to read the data whole");
    }
    // Sized for what Remaining reports, then cut to what Read gave, so a source that ends early
    // yields only its bytes.
    bytes.resize(Read(bytes.data(), bytes.size()));
    return bytes;
}

TFileStream::TFileStream(const std::string& fileName) : file_(fileName) {}

std::size_t TFileStream::Read(void* buffer, std::size_t count)
{
    const std::size_t done = file_.ReadAt(position_, buffer, count);
    position_ += done;
    return done;
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count)
{
    // Seek takes any position, so one past the end reads nothing rather than copying from outside
    // the span.
    if (position_ >= bytes_.size())
        return 0;
    const std::size_t n = std::min<std::uint64_t>(count, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

} // namespace ruvelt
