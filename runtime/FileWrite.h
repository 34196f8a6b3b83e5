#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ruvelt {

// Creates the file fileName, replacing any file of that name, writes all of
// data to it in one request and closes it.
//
// A regular file is written into a new file in the same folder that then
// takes the target's place, so a failed write leaves an existing target as it
// was; a replaced file keeps its permission bits. A device or FIFO that
// already exists under that name is written into directly.
//
// Failures: EFCreateError "Cannot create file NAME" when the file cannot be
// created (a missing folder, a folder of that name, no permission, a file
// without any write permission bit, a FIFO without a reader);
// EWriteError "Stream write error" when the file takes fewer bytes than
// given (a full disk).
void WriteWholeFile(const std::string& fileName, std::span<const std::uint8_t> data);

} // namespace ruvelt
