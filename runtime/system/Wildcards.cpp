// The wildcards of a SOURCE, where the shell passes "*" and "?" on to the
// program as typed (cmd.exe and PowerShell). Only the last component is a
// pattern; the folder part is kept as written. The folder is listed whole
// and each long name matched here, not by the system's own matching, which
// on Windows also tries the short 8.3 names ("*.bmp" would take "old.bmpx"
// by its short name OLD~1.BMP) and is looser about dots.

#include "runtime/system/Folders.h"
#include "runtime/system/Names.h"
#include "runtime/system/Native.h"

#include <algorithm>

namespace ruvelt::system {

namespace {

bool Listed(const FolderEntry& entry, bool folders)
{
    if (entry.hidden)
        return false;
    return folders || (entry.kind != EntryKind::Folder && entry.kind != EntryKind::LinkToFolder);
}

// The names in folder (as written, separator included) whose last
// component matches pattern.
std::vector<std::string> Matching(const std::string& folder, const std::string& pattern, bool folders)
{
    std::vector<std::string> names;
    const std::u32string folded = FoldedName(pattern);
    for (const FolderEntry& entry : ListFolder(folder).entries) {
        if (Listed(entry, folders) && MatchesWildcards(folded, FoldedName(entry.name)))
            names.push_back(folder + entry.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

bool MatchesWildcards(std::u32string_view pattern, std::u32string_view name)
{
    if (pattern == U"*.*")
        return true;
    std::size_t p = 0, n = 0;
    std::size_t star = std::u32string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == U'*') {
            star = p++;
            resume = n;
        } else if (star != std::u32string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

std::vector<std::string> SourceNames(const std::string& argument, bool folders)
{
    if (!ShellLeavesWildcards())
        return {argument};
    const std::size_t start = FolderPartLength(argument);
    const std::string pattern = argument.substr(start);
    if (pattern.find_first_of("*?") == std::string::npos)
        return {argument};
    std::vector<std::string> names = Matching(argument.substr(0, start), pattern, folders);
    if (names.empty())
        return {argument};
    return names;
}

} // namespace ruvelt::system
