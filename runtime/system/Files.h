#pragma once

// Files read by the engine, and the converter's own text files.

#include "runtime/system/Handle.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace ruvelt::system {

// A regular file opened for reading only. Anything else (a missing file, a
// folder, a device, a pipe, a file we may not read) fails with EFOpenError
// "Cannot open file NAME" and the name as given, the system's reason (or
// "not a regular file") with it. Opening never blocks.
// Where the system can, nobody may write the file while it is open: on
// Windows a file another program holds open for writing is refused the
// same way.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& fileName);

    std::uint64_t Size() const { return size_; }
    // Reads up to count bytes from position on; fewer only at the end of the
    // file. A failing read is EReadError "Stream read error", with the
    // system's reason.
    std::size_t ReadAt(std::uint64_t position, void* buffer, std::size_t count);

private:
    std::uint64_t size_ = 0;
    Handle file_;
};

// A new or emptied file for writing, by its UTF-8 name, that takes bytes as
// they are (lines end in "\n" on every system); null when it cannot be made.
std::FILE* CreateFileForWriting(const std::string& name);

} // namespace ruvelt::system
