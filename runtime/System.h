#pragma once

// The platform seam: the few things below which nothing else calls the
// system. One implementation per platform, in runtime/posix/ and
// runtime/windows/. File names are UTF-8 everywhere above it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace ruvelt::system {

// A regular file opened for reading only. Anything else (a missing file, a
// folder, a device, a pipe, a file we may not read) fails with EFOpenError
// "Cannot open file NAME" and the name as given. Opening never blocks.
// Where the system can, nobody may write the file while it is open: on
// Windows a file another program holds open for writing is refused the
// same way.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& fileName);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    std::uint64_t Size() const { return size_; }
    // Reads up to count bytes from position on; fewer only at the end of the
    // file. A failing read is EReadError "Stream read error".
    std::size_t ReadAt(std::uint64_t position, void* buffer, std::size_t count);

private:
    std::intptr_t handle_; // a descriptor or a HANDLE
    std::uint64_t size_ = 0;
};

// The memory installed in the machine, in bytes; 0 when unknown.
std::uint64_t InstalledMemory();

// Large stores are laid out in huge pages of this size, on every platform,
// so that what a discard gives back does not depend on the system.
inline constexpr std::size_t HugePage = std::size_t{2} << 20;

// Zero-filled memory of its own for size bytes (not 0), starting on a
// HugePage boundary; nullptr when it cannot be had. hugePages is a wish:
// systems that cannot grant it use small pages.
void* ReserveMemory(std::size_t size, bool hugePages);
void ReleaseMemory(void* memory, std::size_t size);
// Gives back [memory, memory + length), whole pages of memory reserved
// above; they read as zero afterwards. Where the system takes the pages
// back and must grant them again (Windows), a refusal is EOutOfMemory
// "Out of memory".
void ZeroPages(void* memory, std::size_t length);

} // namespace ruvelt::system
