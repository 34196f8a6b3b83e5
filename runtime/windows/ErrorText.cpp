/*
 * Gives the system's message for a Windows error code in UTF-8. FormatMessage allocates the buffer
 * itself, hence the pointer-to-pointer cast and LocalFree, and a code with no message becomes
 * "system error" and its number.
 */
#include "runtime/windows/ErrorText.h"

#include "runtime/windows/WideText.h"

#include <windows.h>

namespace ruvelt::system {

std::string WindowsErrorText(unsigned long code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr)
        return "system error " + std::to_string(code);
    std::wstring text(buffer, length);
    ::LocalFree(buffer);
    // Strips the closing line break and full stop: "Access is denied.\r\n" becomes "Access is
    // denied".
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    if (!text.empty() && text.back() == L'.')
        text.pop_back();
    return Utf8FromWide(text);
}

std::string LastErrorText()
{
    return WindowsErrorText(::GetLastError());
}

} // namespace ruvelt::system
