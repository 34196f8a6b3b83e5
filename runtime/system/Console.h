#pragma once

// The standard streams: text for a person on standard output and standard
// error, and bytes through standard input and output ("-" as a SOURCE or
// TARGET).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ruvelt::system {

bool StandardErrorIsTerminal();
// The width in characters of the terminal or console that standard error
// shows on (a console's window, not its buffer, which is often far wider
// than what shows); 0 when it shows on none, or it does not say.
unsigned TerminalColumns();

enum class Channel { Output, Error };

// Clears the rest of the line, on a terminal or a console.
inline constexpr std::string_view kClearToLineEnd = "\033[K";

// Writes text, UTF-8, to standard output or standard error at once: to a
// console as the characters it spells, so that every name shows as it is
// written whatever the console's code page; anywhere else (a terminal, a
// file, a pipe) as its bytes. "\r" returns to the start of the line and
// kClearToLineEnd clears the rest of it, on a console as on a terminal.
// False when the text could not be written whole.
bool WriteText(Channel channel, std::string_view text);
// The same as bytes, whatever the stream is: how WriteText writes to
// anything but a console.
bool WriteBytes(Channel channel, std::string_view text);

// All of standard input, read as bytes. Fails with EReadError
// "Stream read error" and the system's reason.
std::vector<std::uint8_t> ReadStandardInput();

// Writes all of data to standard output as bytes. Fails with EWriteError
// "Stream write error" and the system's reason when it takes fewer (a full
// disk, a closed pipe).
void WriteStandardOutput(std::span<const std::uint8_t> data);

} // namespace ruvelt::system
