/*
 * Converts names between UTF-8 and UTF-16 in two passes per call: the first asks for the length,
 * and the second fills a string of exactly that size.
 */
#include "runtime/windows/WideText.h"

#include <climits>

#include <windows.h>

namespace ruvelt::system {

std::optional<std::wstring> WideFromUtf8(const std::string& text)
{
    // A length of zero makes MultiByteToWideChar fail, which the check below would take for
    // invalid text.
    if (text.empty())
        return std::wstring();
    // The calls count in int, and a zero would end the name early at the API.
    if (text.size() > INT_MAX || text.find('\0') != std::string::npos)
        return std::nullopt;
    const int length = static_cast<int>(text.size());
    const int wide = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (wide <= 0)
        return std::nullopt;
    std::wstring result(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, result.data(), wide);
    return result;
}

std::string Utf8FromWide(const std::wstring& text)
{
    if (text.empty() || text.size() > INT_MAX)
        return std::string();
    const int length = static_cast<int>(text.size());
    const int narrow = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0)
        return std::string();
    std::string result(static_cast<std::size_t>(narrow), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, result.data(), narrow, nullptr, nullptr);
    return result;
}

} // namespace ruvelt::system
