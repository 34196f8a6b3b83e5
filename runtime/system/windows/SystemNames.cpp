/*
 * Converts text between UTF-8 and UTF-16 through the Windows code-page calls, and turns the
 * program's names into names the system takes. SystemName converts a name and, once it reaches
 * kClassicLimit, makes it absolute with FullName and adds the long prefix, the network form for a
 * name that starts with two backslashes. WithoutLongPrefix undoes that prefix for names coming
 * back from the system. Narrow serves both conversions back to UTF-8, lenient or strict by the
 * flags it is given.
 */
#include "runtime/system/windows/SystemNames.h"

#include <climits>
#include <string_view>

#include <windows.h>

namespace ruvelt::system {

namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongNetworkPrefix = L"\\\\?\\UNC\\";
// CreateDirectoryW's limit, the lowest of the classic ones, leaving room
// for an 8.3 name; a name this long or longer takes the long form.
constexpr std::size_t kClassicLimit = 248;

std::optional<std::string> Narrow(const std::wstring& text, DWORD flags)
{
    if (text.empty())
        return std::string();
    // The conversion call takes its length as an int, so longer text cannot be passed.
    if (text.size() > INT_MAX)
        return std::nullopt;
    const int length = static_cast<int>(text.size());
    // With no buffer the call only measures; the second call below fills a string of exactly that
    // size.
    const int narrow = ::WideCharToMultiByte(CP_UTF8, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0)
        return std::nullopt;
    std::string result(static_cast<std::size_t>(narrow), '\0');
    ::WideCharToMultiByte(CP_UTF8, flags, text.data(), length, result.data(), narrow, nullptr, nullptr);
    return result;
}

// The absolute name, separators and "." and ".." resolved as the system
// resolves them for a classic name; the long form takes the name as it is.
std::optional<std::wstring> FullName(const std::wstring& name)
{
    // Without a buffer the call returns the size needed with the terminating null; on success the
    // second call returns the length without it, so a length at or above needed means the buffer
    // fell short.
    const DWORD needed = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return std::nullopt;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(name.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return std::nullopt;
    full.resize(length);
    return full;
}

} // namespace

std::optional<std::wstring> WideFromUtf8(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    // A name with a null inside would end early wherever c_str is passed, so it is refused.
    if (text.size() > INT_MAX || text.find('\0') != std::string::npos)
        return std::nullopt;
    const int length = static_cast<int>(text.size());
    // MB_ERR_INVALID_CHARS makes invalid UTF-8 fail the call instead of turning into replacement
    // characters.
    const int wide = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (wide <= 0)
        return std::nullopt;
    std::wstring result(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, result.data(), wide);
    return result;
}

std::string Utf8FromWide(const std::wstring& text)
{
    // Lenient: invalid UTF-16 such as a lone surrogate is replaced, not refused; only a failed
    // conversion gives an empty string.
    return Narrow(text, 0).value_or(std::string());
}

std::optional<std::string> ExactUtf8FromWide(const std::wstring& text)
{
    // WC_ERR_INVALID_CHARS makes a lone surrogate fail, so nullopt comes back unless the text
    // converts exactly.
    return Narrow(text, WC_ERR_INVALID_CHARS);
}

std::optional<std::wstring> SystemName(const std::string& name)
{
    std::optional<std::wstring> wide = WideFromUtf8(name);
    // A 247-character name stays classic; a 248-character one gets the long form.
    if (!wide || wide->size() < kClassicLimit || wide->starts_with(kLongPrefix))
        return wide;
    const std::optional<std::wstring> full = FullName(*wide);
    // A name that cannot be made absolute is passed in its classic form.
    if (!full)
        return wide;
    // E.g. \\server\share becomes \\?\UNC\server\share: the UNC prefix replaces the two leading
    // backslashes.
    if (full->starts_with(L"\\\\"))
        return std::wstring(kLongNetworkPrefix) + full->substr(2);
    return std::wstring(kLongPrefix) + *full;
}

std::wstring WithoutLongPrefix(const std::wstring& name)
{
    // The network form is checked first, since it also starts with kLongPrefix.
    if (name.starts_with(kLongNetworkPrefix))
        return L"\\\\" + name.substr(kLongNetworkPrefix.size());
    if (name.starts_with(kLongPrefix))
        return name.substr(kLongPrefix.size());
    return name;
}

} // namespace ruvelt::system
