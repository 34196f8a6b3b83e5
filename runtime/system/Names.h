#pragma once

// File names: UTF-8 inside the program, whatever the system spells them
// in, and the names a command line or a list gives.

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvelt::system {

// Names are UTF-8 inside the program; these give them to the file system
// library and take them back, as the system spells names. On Windows a
// name too long for the system's classic limit becomes its long form
// (absolute, with the long-path prefix), and a long form comes back
// without the prefix.
std::filesystem::path PathFromName(const std::string& name);
std::string NameFromPath(const std::filesystem::path& path);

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

// Whether name matches pattern, both folded to one case already: "*" any
// run of characters, "?" any one; "*.*" is every name, dot or not, as
// Windows users know it.
bool MatchesWildcards(std::u32string_view pattern, std::u32string_view name);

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

} // namespace ruvelt::system
