#pragma once

// Names are UTF-8 inside the program and UTF-16 at the Windows API. The one
// place that turns a name into what the system takes: every primitive of
// this folder that takes a name gives it through SystemName.

#include <optional>
#include <string>

namespace ruvelt::system {

// nullopt for text that is no valid UTF-8 (or holds a zero), which names no
// file.
std::optional<std::wstring> WideFromUtf8(const std::string& text);
// Unpaired surrogates, which Windows allows in names, become U+FFFD.
std::string Utf8FromWide(const std::wstring& text);
// The same, nothing for text with an unpaired surrogate, which no UTF-8
// spells.
std::optional<std::string> ExactUtf8FromWide(const std::wstring& text);

// The name as the system takes it. A name too long for the classic limit
// of 260 characters (248 for a folder) is made absolute and given the
// long-path prefix, "\\?\C:\..." or "\\?\UNC\server\share\...", with which
// every call takes up to 32,767 characters; a shorter name stays as
// written, so that device names (NUL, COM1) and relative names keep their
// meaning. nullopt as for WideFromUtf8.
std::optional<std::wstring> SystemName(const std::string& name);
// A long form back as the name it stands for, without the prefix.
std::wstring WithoutLongPrefix(const std::wstring& name);

} // namespace ruvelt::system
