#pragma once

// What the converter asks of the operating system beyond files read and
// written through the engine: the standard streams and modification times.
// Everything system-specific in cli/ lives here and in the folder walk.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ruvelt::cli {

bool StandardErrorIsTerminal();

// All of standard input, read as bytes. Fails with EReadError
// "Stream read error".
std::vector<std::uint8_t> ReadStandardInput();

// Writes all of data to standard output as bytes. Fails with EWriteError
// "Stream write error" when it takes fewer (a full disk, a closed pipe).
void WriteStandardOutput(std::span<const std::uint8_t> data);

// True when target exists and was modified no earlier than source; false
// when either is missing.
bool IsUpToDate(const std::string& source, const std::string& target);

// The modification time of name, or nothing when it cannot be read (the
// target then keeps the time of its writing, and the next update converts
// the source again at worst).
std::optional<std::timespec> ModificationTime(const std::string& name);

// Names are UTF-8 inside the program; these give them to the file system
// library and take them back, as the system spells names.
std::filesystem::path PathFromName(const std::string& name);
std::string NameFromPath(const std::filesystem::path& path);

} // namespace ruvelt::cli
