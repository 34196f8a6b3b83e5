// Folder listing through FindFirstFileExW, which gives each entry's
// attributes with its name. A symbolic link or junction is a reparse point:
// one to a folder is never followed, one to a file counts as the file.

#include "runtime/system/Folders.h"

#include "runtime/system/Native.h"
#include "runtime/system/windows/SystemNames.h"

#include <windows.h>

namespace ruvelt::system {

namespace {

// What a name that no UTF-8 spells is refused with.
constexpr std::string_view kNoUnicodeName = "The name is not valid Unicode";

// The pattern that lists every entry of folder.
std::optional<std::wstring> EveryEntry(const std::string& folder)
{
    std::optional<std::wstring> name = SystemName(folder);
    if (name && !name->empty() && FolderPartLength(folder) != folder.size())
        *name += L'\\';
    if (name)
        *name += L'*';
    return name;
}

EntryKind KindOf(const WIN32_FIND_DATAW& entry)
{
    const bool folder = entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return folder ? EntryKind::LinkToFolder : EntryKind::LinkToFile;
    return folder ? EntryKind::Folder : EntryKind::File;
}

void Take(const WIN32_FIND_DATAW& entry, FolderListing& listing)
{
    const std::wstring name(entry.cFileName);
    if (name == L"." || name == L"..")
        return;
    const std::optional<std::string> utf8 = ExactUtf8FromWide(name);
    if (!utf8) {
        listing.faults.push_back(FolderFault{Utf8FromWide(name), std::string(kNoUnicodeName)});
        return;
    }
    listing.entries.push_back(FolderEntry{*utf8, KindOf(entry), (entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0});
}

} // namespace

FolderListing ListFolder(const std::string& folder)
{
    FolderListing listing;
    const std::optional<std::wstring> pattern = EveryEntry(folder);
    if (!pattern) {
        listing.failure = std::string(kNoUnicodeName);
        return listing;
    }
    WIN32_FIND_DATAW entry{};
    const HANDLE entries = ::FindFirstFileExW(pattern->c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                              nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (entries == INVALID_HANDLE_VALUE) {
        // A drive's root with nothing in it has no "." either.
        if (::GetLastError() != ERROR_FILE_NOT_FOUND)
            listing.failure = LastSystemReason();
        return listing;
    }
    do
        Take(entry, listing);
    while (::FindNextFileW(entries, &entry));
    if (::GetLastError() != ERROR_NO_MORE_FILES)
        listing.failure = LastSystemReason();
    ::FindClose(entries);
    return listing;
}

} // namespace ruvelt::system
