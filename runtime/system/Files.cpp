/*
 * Opening hands size_ and a reason to OpenForReading and keeps the handle only if it is valid;
 * ReadAt loops over ReadSomeAt, since one call may return fewer bytes than asked.
 */
#include "runtime/system/Files.h"

#include "runtime/Exception.h"
#include "runtime/system/Native.h"

#include <utility>

namespace ruvelt::system {

ReadOnlyFile::ReadOnlyFile(const std::string& fileName)
{
    std::string reason;
    file_ = Handle(OpenForReading(fileName, size_, reason));
    if (!file_.Valid())
        Raise(Failure::CannotOpenFile, {fileName}, std::move(reason));
}

std::size_t ReadOnlyFile::ReadAt(std::uint64_t position, void* buffer, std::size_t count)
{
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::ptrdiff_t got = ReadSomeAt(file_.Get(), position + done, out + done, count - done);
        if (got < 0)
            Raise(Failure::StreamRead, LastSystemReason());
        // A zero read is the end of the file, leaving fewer bytes than count.
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

} // namespace ruvelt::system
