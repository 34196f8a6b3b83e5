// Folder listing through opendir and readdir. Each entry's kind is asked of
// the folder itself (fstatat on its descriptor), so that a deep tree is
// listed whatever the length of the path that leads to it.

#include "runtime/system/Folders.h"

#include "runtime/system/Native.h"

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace ruvelt::system {

namespace {

EntryKind KindOf(mode_t mode)
{
    return S_ISREG(mode) ? EntryKind::File : S_ISDIR(mode) ? EntryKind::Folder : EntryKind::Other;
}

// The entry's own kind and, for a link, what it points to. Nothing with
// errno set when the system cannot tell; a link to nothing is no fault.
std::optional<EntryKind> Classify(int folder, const char* name)
{
    struct stat own {};
    if (::fstatat(folder, name, &own, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    if (!S_ISLNK(own.st_mode))
        return KindOf(own.st_mode);
    struct stat target {};
    if (::fstatat(folder, name, &target, 0) != 0)
        return errno == ENOENT ? std::optional(EntryKind::Other) : std::nullopt;
    const EntryKind kind = KindOf(target.st_mode);
    return kind == EntryKind::File ? EntryKind::LinkToFile
           : kind == EntryKind::Folder ? EntryKind::LinkToFolder
                                       : EntryKind::Other;
}

} // namespace

FolderListing ListFolder(const std::string& folder)
{
    FolderListing listing;
    DIR* const entries = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!entries) {
        listing.failure = LastSystemReason();
        return listing;
    }
    const int fd = ::dirfd(entries);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(entries);
        if (!entry) {
            if (errno != 0)
                listing.failure = LastSystemReason();
            break;
        }
        const std::string name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (const std::optional<EntryKind> kind = Classify(fd, entry->d_name))
            listing.entries.push_back(FolderEntry{name, *kind, false});
        else if (errno != ENOENT)
            listing.faults.push_back(FolderFault{name, LastSystemReason()});
    }
    ::closedir(entries);
    return listing;
}

} // namespace ruvelt::system
