#pragma once

// --base DIR: a SOURCE below DIR keeps the folders between DIR and it in
// its target, DIR/REL/NAME.jpg as a walked folder's bitmaps do, so that a
// list of files (a hand-balanced part of an archive, say) keeps the tree.
// Below means by the names as written, each made absolute from the current
// folder with "." and ".." taken out; links are not followed. A SOURCE not
// below DIR fails with "Not below the --base folder DIR".

#include <filesystem>
#include <optional>
#include <string>

namespace ruvelt::cli {

// The folders between base and the file or folder name, empty for one
// directly in base; nothing when name is not below base.
std::optional<std::filesystem::path> FoldersBelowBase(const std::string& base, const std::string& name);

std::string NotBelowBase(const std::string& base);

} // namespace ruvelt::cli
