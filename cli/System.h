#pragma once

// What the converter asks of the operating system beyond files read and
// written through the engine: the standard streams, modification times and
// the wildcards of a SOURCE. Everything system-specific in cli/ lives here
// and in the folder walk.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ruvelt::cli {

bool StandardErrorIsTerminal();

// The processors this process may run on, at least one: fewer than the
// machine has when it is held to some of them (taskset, a Slurm task, a
// container's processor set), since that many workers are all it can run
// at once.
unsigned ProcessorsAvailable();

enum class Channel { Output, Error };

// Clears the rest of the line, on a terminal or a console.
inline constexpr std::string_view ClearToLineEnd = "\033[K";

// Writes text, UTF-8, to standard output or standard error at once: to a
// console as the characters it spells, so that every name shows as it is
// written whatever the console's code page; anywhere else (a file, a pipe)
// as its bytes. "\r" returns to the start of the line and ClearToLineEnd
// clears the rest of it, on a console as on a terminal. False when the text could
// not be written whole.
bool WriteText(Channel channel, std::string_view text);
// The same as bytes, whatever the stream is: how WriteText writes to
// anything but a console.
bool WriteBytes(Channel channel, std::string_view text);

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

// A new or emptied file for writing, by its UTF-8 name; null when it cannot
// be made.
std::FILE* CreateFileForWriting(const std::string& name);

// The names a SOURCE argument stands for. Where the shell passes wildcards
// on (Windows), "*" (any run of characters) and "?" (any one character) in
// the argument's last component make it a pattern, matched without regard
// to case as the file system names files: the files it matches that are not
// hidden, and with folders the folders too, the folder part as written
// (either separator), in the order of their names' bytes. A pattern that
// matches nothing stands for itself, a file that cannot be opened. Any
// other argument, and every argument where the shell expands wildcards,
// stands for itself.
std::vector<std::string> SourceNames(const std::string& argument, bool folders);

// A --files-from list file written as Windows writes text: UTF-16 with its
// byte-order mark (Windows PowerShell's ">") or UTF-8 with one (Notepad).
// On Windows such a list's text comes back as UTF-8 without the mark, to
// be read in the file's place; for any other list nothing, and the list is
// read from its start as it is. Elsewhere always nothing.
std::optional<std::string> WindowsTextList(std::istream& list);

// The name a line of a --files-from list gives. A list written on Windows
// (Notepad, cmd's dir /b) ends its lines in "\r\n", and no Windows name
// ends in "\r": it is dropped there. Elsewhere the line is the name.
std::string NameFromListLine(std::string line);

// Names are UTF-8 inside the program; these give them to the file system
// library and take them back, as the system spells names.
std::filesystem::path PathFromName(const std::string& name);
std::string NameFromPath(const std::filesystem::path& path);

} // namespace ruvelt::cli
