// The standard streams and the processors on Windows. The streams are the
// C runtime's descriptors, switched to binary mode before main runs, so
// that a line ends in "\n" as on every other system and a JPEG stream
// written to standard output stays whole (the C runtime opens them in text
// mode, which writes "\r\n"); text for a console goes to it as UTF-16, so
// that every name shows as it is written whatever the console's code page.

#include "runtime/system/Console.h"
#include "runtime/system/Native.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace ruvelt::system {

unsigned TerminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &screen))
        return 0;
    const int width = screen.srWindow.Right - screen.srWindow.Left + 1;
    return width > 0 ? static_cast<unsigned>(width) : 0;
}

namespace {

const bool kBinaryStreams = [] {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    return true;
}();

// The most one call of the C runtime moves.
constexpr std::size_t kChunk = std::size_t{1} << 30;
// The most one call to a console takes, in UTF-16 units.
constexpr std::size_t kConsoleChunk = 8192;

// A console, not a file or a pipe (which _isatty would take the NUL device
// for, too).
bool IsConsole(HANDLE handle)
{
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != 0;
}

// Bytes that are no UTF-8 (a name from a list) show as U+FFFD.
std::wstring ConsoleText(std::string_view text)
{
    if (text.empty() || text.size() > INT_MAX)
        return {};
    const int length = static_cast<int>(text.size());
    const int wide = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(std::max(wide, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, result.data(), wide);
    return result;
}

bool WriteCharacters(HANDLE console, std::string_view text)
{
    const std::wstring wide = ConsoleText(text);
    std::wstring_view rest(wide);
    while (!rest.empty()) {
        std::size_t ask = std::min(rest.size(), kConsoleChunk);
        // A surrogate pair stays in one piece.
        if (ask < rest.size() && IS_HIGH_SURROGATE(rest[ask - 1]))
            --ask;
        DWORD put = 0;
        if (!::WriteConsoleW(console, rest.data(), static_cast<DWORD>(ask), &put, nullptr) || put == 0)
            return false;
        rest.remove_prefix(put);
    }
    return true;
}

// What a terminal does with kClearToLineEnd, through the console's own calls,
// which every console has (control sequences need a recent one that has
// them switched on).
void ClearRestOfLine(HANDLE console)
{
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (!::GetConsoleScreenBufferInfo(console, &screen) || screen.dwCursorPosition.X >= screen.dwSize.X)
        return;
    const auto rest = static_cast<DWORD>(screen.dwSize.X - screen.dwCursorPosition.X);
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(console, L' ', rest, screen.dwCursorPosition, &done);
    ::FillConsoleOutputAttribute(console, screen.wAttributes, rest, screen.dwCursorPosition, &done);
}

bool WriteToConsole(HANDLE console, std::string_view text)
{
    for (;;) {
        const std::size_t clear = text.find(kClearToLineEnd);
        if (!WriteCharacters(console, text.substr(0, clear)))
            return false;
        if (clear == std::string_view::npos)
            return true;
        ClearRestOfLine(console);
        text.remove_prefix(clear + kClearToLineEnd.size());
    }
}

// The C runtime keeps the system's code of a failed call in _doserrno (0
// when the fault was its own, a descriptor it does not have); it is handed
// on where LastSystemReason reads it.
std::ptrdiff_t Reported(int result)
{
    if (result < 0)
        ::SetLastError(_doserrno != 0 ? static_cast<DWORD>(_doserrno) : ERROR_INVALID_HANDLE);
    return result;
}

} // namespace

std::ptrdiff_t ReadStandardInputSome(void* buffer, std::size_t count)
{
    return Reported(::_read(0, buffer, static_cast<unsigned>(std::min(count, kChunk))));
}

std::ptrdiff_t WriteStandardOutputSome(const void* data, std::size_t count)
{
    return Reported(::_write(1, data, static_cast<unsigned>(std::min(count, kChunk))));
}

bool StandardErrorIsInteractive()
{
    return IsConsole(::GetStdHandle(STD_ERROR_HANDLE));
}

int WriteToConsole(bool error, std::string_view text)
{
    const HANDLE handle = ::GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (!IsConsole(handle))
        return -1;
    return WriteToConsole(handle, text) ? 1 : 0;
}

// The process's affinity covers the processors of its group, as the
// machine's count does.
unsigned ProcessorsHeld()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system))
        return 0;
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
}

// A job object's CPU rate is a share of time, not a count of processors:
// it is not taken for one.
unsigned ProcessorsQuota()
{
    return 0;
}

} // namespace ruvelt::system
