#pragma once

// What a folder holds, with every entry that cannot be listed, opened or
// named reported rather than left out.

#include <optional>
#include <string>
#include <vector>

namespace ruvelt::system {

enum class EntryKind {
    File,
    Folder,
    LinkToFile,   // a symbolic link to a regular file
    LinkToFolder, // a symbolic link or junction to a folder, never followed
    Other,        // a device, a FIFO, a socket, a link to nothing
};

struct FolderEntry {
    std::string name; // UTF-8, the last component only
    EntryKind kind;
    bool hidden; // Windows' hidden attribute; never elsewhere
};

// An entry that is there but cannot be taken: a link that loops, a name
// the system cannot give as UTF-8, an entry whose kind the system refuses
// to tell (permission, a path past its limit).
struct FolderFault {
    std::string name; // as near to the entry's name as it can be spelled
    std::string reason; // the system's words, "Too many levels of symbolic links"
};

struct FolderListing {
    // Set when the folder cannot be opened or read to its end (permission,
    // a path past the system's limit, no such folder): the system's reason.
    // The entries are then what was read before.
    std::optional<std::string> failure;
    std::vector<FolderEntry> entries; // without "." and "..", in the system's order
    std::vector<FolderFault> faults;
};

// The entries of folder ("" for the current folder). A primitive: one
// implementation per platform; an entry removed while the folder is read is
// left out, as if the listing had come a moment later.
FolderListing ListFolder(const std::string& folder);

} // namespace ruvelt::system
