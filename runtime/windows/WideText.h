#pragma once

// Names are UTF-8 inside the program and UTF-16 at the Windows API.

#include <optional>
#include <string>

namespace ruvelt::system {

// nullopt for text that is no valid UTF-8 (or holds a zero), which names no
// file.
std::optional<std::wstring> WideFromUtf8(const std::string& text);
// Unpaired surrogates, which Windows allows in names, become U+FFFD.
std::string Utf8FromWide(const std::wstring& text);

} // namespace ruvelt::system
