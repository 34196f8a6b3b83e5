// The wildcards of a SOURCE on Windows, where cmd.exe and PowerShell pass
// "*" and "?" on to the program as typed. Only the last component is a
// pattern; the folder part is kept as written, with "\" or "/". The folder
// is listed whole and each long name matched here, not by the system's own
// matching, which also tries the short 8.3 names ("*.bmp" would take
// "old.bmpx" by its short name OLD~1.BMP) and is looser about dots.

#include "cli/System.h"

#include "runtime/windows/WideText.h"

#include <algorithm>
#include <climits>

#include <windows.h>

namespace ruvelt::cli {

namespace {

// Where the last component begins: after the last separator, or after a
// drive's colon ("C:*.bmp" is in drive C's current folder).
std::size_t LastComponent(const std::string& name)
{
    std::size_t start = name.find_last_of("\\/");
    start = start == std::string::npos ? 0 : start + 1;
    if (start == 0 && name.size() >= 2 && name[1] == ':')
        start = 2;
    return start;
}

// Upper case, as the file system compares names; then one element a
// character, so that "?" takes a character outside the 16-bit range whole.
std::u32string Folded(std::wstring text)
{
    if (!text.empty() && text.size() <= UINT_MAX)
        ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    std::u32string characters;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IS_HIGH_SURROGATE(text[i]) && i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1])) {
            characters += static_cast<char32_t>(0x10000 + ((text[i] - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            characters += static_cast<char32_t>(text[i]);
        }
    }
    return characters;
}

// "*" any run of characters, "?" any one. "*.*" is every name, dot or not,
// as Windows users know it.
bool Matches(std::u32string_view pattern, std::u32string_view name)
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

bool Listed(const WIN32_FIND_DATAW& entry, bool folders)
{
    const std::wstring_view name(entry.cFileName);
    if (name == L"." || name == L"..")
        return false;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)
        return false;
    return folders || !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The names in folder (as written, separator included) whose last
// component matches pattern.
std::vector<std::string> Matching(const std::string& folder, const std::wstring& pattern, bool folders)
{
    std::vector<std::string> names;
    const std::optional<std::wstring> wideFolder = system::WideFromUtf8(folder);
    if (!wideFolder)
        return names;
    WIN32_FIND_DATAW entry{};
    const HANDLE list = ::FindFirstFileExW((*wideFolder + L"*").c_str(), FindExInfoBasic, &entry,
                                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (list == INVALID_HANDLE_VALUE)
        return names;
    const std::u32string folded = Folded(pattern);
    do {
        if (Listed(entry, folders) && Matches(folded, Folded(entry.cFileName)))
            names.push_back(folder + system::Utf8FromWide(entry.cFileName));
    } while (::FindNextFileW(list, &entry));
    ::FindClose(list);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::vector<std::string> SourceNames(const std::string& argument, bool folders)
{
    const std::size_t start = LastComponent(argument);
    const std::optional<std::wstring> pattern = system::WideFromUtf8(argument.substr(start));
    if (!pattern || pattern->find_first_of(L"*?") == std::wstring::npos)
        return {argument};
    std::vector<std::string> names = Matching(argument.substr(0, start), *pattern, folders);
    if (names.empty())
        return {argument};
    return names;
}

} // namespace ruvelt::cli
