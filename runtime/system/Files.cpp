#include "runtime/system/Files.h"

#include "runtime/Exception.h"

namespace ruvelt::system {

ReadOnlyFile::ReadOnlyFile(const std::string& fileName) : file_(OpenForReading(fileName, size_))
{
    if (!file_.Valid())
        throw EFOpenError(messages::CannotOpenFile(fileName));
}

std::size_t ReadOnlyFile::ReadAt(std::uint64_t position, void* buffer, std::size_t count)
{
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::ptrdiff_t got = ReadSomeAt(file_.Get(), position + done, out + done, count - done);
        if (got < 0)
            throw EReadError(std::string(messages::StreamRead));
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

} // namespace ruvelt::system
