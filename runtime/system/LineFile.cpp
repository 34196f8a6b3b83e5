#include "runtime/system/LineFile.h"

#include "runtime/Exception.h"
#include "runtime/system/Native.h"

#include <algorithm>
#include <vector>

namespace ruvelt::system {

namespace {

// Where the part after the last whole line of the file begins: a line that
// a cut-off writer (a power cut) left without its end is no line.
std::uint64_t EndOfLastLine(NativeHandle file, std::uint64_t size)
{
    constexpr std::size_t kBlock = 4096;
    std::vector<char> block(kBlock);
    for (std::uint64_t end = size; end > 0;) {
        const std::uint64_t start = end > kBlock ? end - kBlock : 0;
        const std::size_t length = static_cast<std::size_t>(end - start);
        if (ReadSomeAt(file, start, block.data(), length) != static_cast<std::ptrdiff_t>(length))
            return size;
        const auto last = std::find(block.rbegin() + static_cast<std::ptrdiff_t>(kBlock - length), block.rend(), '\n');
        if (last != block.rend())
            return start + static_cast<std::uint64_t>(block.rend() - last);
        end = start;
    }
    return 0;
}

} // namespace

LineFile::LineFile(const std::string& name, Start start) : name_(name), file_(OpenForUpdating(name))
{
    if (!file_.Valid())
        Raise(Failure::CannotCreateFile, {name}, LastSystemReason());
    // Held before anything changes: another writer's lines stay as they are.
    if (HoldFile(file_.Get()) == FileHold::Refused)
        Raise(Failure::CannotCreateFile, {name}, std::string(kHeldByAnotherWriter));
    const std::int64_t size = FileSize(file_.Get());
    if (size < 0)
        Raise(Failure::CannotCreateFile, {name}, LastSystemReason());
    size_ = start == Start::Kept ? EndOfLastLine(file_.Get(), static_cast<std::uint64_t>(size)) : 0;
    if (size_ != static_cast<std::uint64_t>(size) && !CutFile(file_.Get(), size_))
        Raise(Failure::CannotCreateFile, {name}, LastSystemReason());
}

void LineFile::Append(std::string_view line)
{
    std::uint64_t at = size_;
    for (std::string_view rest = line; !rest.empty();) {
        const std::ptrdiff_t put = WriteSomeAt(file_.Get(), at, rest.data(), rest.size());
        if (put <= 0) {
            const std::string reason = put < 0 ? LastSystemReason() : std::string(kWroteNothing);
            // The part it took goes again; the file may refuse even that.
            static_cast<void>(CutFile(file_.Get(), size_));
            Raise(Failure::StreamWrite, reason);
        }
        at += static_cast<std::uint64_t>(put);
        rest.remove_prefix(static_cast<std::size_t>(put));
    }
    size_ = at;
}

void LineFile::Close()
{
    if (!file_.Valid())
        return;
    const bool synced = SyncFile(file_.Get());
    const std::string reason = synced ? std::string() : LastSystemReason();
    if (!file_.Close() && synced)
        Raise(Failure::StreamWrite, LastSystemReason());
    if (!synced)
        Raise(Failure::StreamWrite, reason);
}

} // namespace ruvelt::system
