#pragma once

// Modification times, for --update and for targets that keep their
// source's time.

#include <ctime>
#include <optional>
#include <string>

namespace ruvelt::system {

// The modification time of name (of the file a link points to; a folder
// has one too), or nothing when it cannot be read (the target then keeps
// the time of its writing, and the next update converts the source again
// at worst). A primitive: one implementation per platform.
std::optional<std::timespec> ModificationTime(const std::string& name);

// True when target exists and was modified no earlier than source; false
// when either is missing.
bool IsUpToDate(const std::string& source, const std::string& target);

} // namespace ruvelt::system
