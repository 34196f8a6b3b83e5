// Names and times on Windows: UTF-8 names reach the system as UTF-16,
// through SystemName; the program expands the wildcards the shell passes
// on.

#include "runtime/system/FileTimes.h"
#include "runtime/system/Names.h"
#include "runtime/system/Native.h"
#include "runtime/system/windows/FileTime.h"
#include "runtime/system/windows/SystemNames.h"

#include <climits>
#include <cstring>
#include <iterator>

#include <windows.h>

namespace ruvelt::system {

// The time of the file a link points to, as on other systems; a folder has
// one too.
std::optional<std::timespec> ModificationTime(const std::string& name)
{
    const auto wide = SystemName(name);
    if (!wide)
        return std::nullopt;
    const HANDLE file = ::CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    FILETIME written{};
    const bool known = ::GetFileTime(file, nullptr, nullptr, &written) != 0;
    ::CloseHandle(file);
    if (!known)
        return std::nullopt;
    return TimespecFromFileTime(written);
}

// Text that is no UTF-8 names no file: it becomes a name no file has.
std::filesystem::path PathFromName(const std::string& name)
{
    return SystemName(name).value_or(L"<");
}

std::string NameFromPath(const std::filesystem::path& path)
{
    return Utf8FromWide(WithoutLongPrefix(path.native()));
}

std::optional<std::string> WindowsTextList(std::istream& list)
{
    char mark[3] = {};
    list.read(mark, sizeof mark);
    const auto got = static_cast<std::size_t>(list.gcount());
    const std::string_view start(mark, got);
    if (start.starts_with("\xFF\xFE")) {
        std::string bytes(start.substr(2));
        bytes.append(std::istreambuf_iterator<char>(list), std::istreambuf_iterator<char>());
        std::wstring wide(bytes.size() / 2, L'\0');
        std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
        return Utf8FromWide(wide);
    }
    if (start == "\xEF\xBB\xBF")
        return std::string(std::istreambuf_iterator<char>(list), std::istreambuf_iterator<char>());
    list.clear();
    list.seekg(0);
    return std::nullopt;
}

std::string NameFromListLine(std::string line)
{
    if (line.ends_with('\r'))
        line.pop_back();
    return line;
}

std::size_t FolderPartLength(std::string_view name)
{
    const std::size_t separator = name.find_last_of("\\/");
    if (separator != std::string_view::npos)
        return separator + 1;
    return name.size() >= 2 && name[1] == ':' ? 2 : 0;
}

bool ShellLeavesWildcards()
{
    return true;
}

// Upper case, as the file system compares names; then one element a
// character, so that "?" takes a character outside the 16-bit range whole.
std::u32string FoldedName(const std::string& name)
{
    std::wstring text = WideFromUtf8(name).value_or(std::wstring());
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

} // namespace ruvelt::system
