#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ruvelt {

// Text as the canvas takes it (UTF-8), from the encodings metafiles store:
// 8-bit strings in the Windows Western code page (1252), where the five
// bytes that code page leaves unassigned keep their Latin-1 meaning, and
// UTF-16 little-endian strings, where an unpaired surrogate becomes U+FFFD.
// Both stop at a zero character.
std::string Windows1252ToUtf8(std::span<const std::uint8_t> bytes);
std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes);

} // namespace ruvelt
