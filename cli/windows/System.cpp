// The standard streams and modification times on Windows. The streams are
// the C runtime's descriptors, in binary mode (BinaryStreams.cpp), except
// that text for a console goes to it as UTF-16; names are UTF-8 and reach
// the system as UTF-16.

#include "cli/System.h"

#include "runtime/Exception.h"
#include "runtime/windows/FileTime.h"
#include "runtime/windows/WideText.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <cstdio>
#include <thread>

#include <io.h>
#include <windows.h>

namespace ruvelt::cli {

namespace {

// The most one call of the C runtime moves.
constexpr std::size_t Chunk = std::size_t{1} << 30;
// The most one call to a console takes, in UTF-16 units.
constexpr std::size_t ConsoleChunk = 8192;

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
        std::size_t ask = std::min(rest.size(), ConsoleChunk);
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

// What a terminal does with ClearToLineEnd, through the console's own calls,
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
        const std::size_t clear = text.find(ClearToLineEnd);
        if (!WriteCharacters(console, text.substr(0, clear)))
            return false;
        if (clear == std::string_view::npos)
            return true;
        ClearRestOfLine(console);
        text.remove_prefix(clear + ClearToLineEnd.size());
    }
}

} // namespace

bool StandardErrorIsTerminal()
{
    return IsConsole(::GetStdHandle(STD_ERROR_HANDLE));
}

// The process's affinity covers the processors of its group, as the
// machine's count does.
unsigned ProcessorsAvailable()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

bool WriteText(Channel channel, std::string_view text)
{
    const HANDLE handle = ::GetStdHandle(channel == Channel::Error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (IsConsole(handle))
        return WriteToConsole(handle, text);
    return WriteBytes(channel, text);
}

std::vector<std::uint8_t> ReadStandardInput()
{
    std::vector<std::uint8_t> bytes;
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.empty() ? 64 * 1024 : bytes.size() * 2);
        const auto ask = static_cast<unsigned>(std::min(bytes.size() - filled, Chunk));
        const int got = ::_read(0, bytes.data() + filled, ask);
        if (got == 0)
            break;
        if (got < 0)
            Raise(Failure::StreamRead, ErrnoText(errno));
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

void WriteStandardOutput(std::span<const std::uint8_t> data)
{
    while (!data.empty()) {
        const auto ask = static_cast<unsigned>(std::min(data.size(), Chunk));
        const int put = ::_write(1, data.data(), ask);
        if (put <= 0)
            Raise(Failure::StreamWrite, put < 0 ? ErrnoText(errno) : "the system wrote nothing");
        data = data.subspan(static_cast<std::size_t>(put));
    }
}

// The time of the file a link points to, as on other systems; a folder has
// one too.
std::optional<std::timespec> ModificationTime(const std::string& name)
{
    const auto wide = system::WideFromUtf8(name);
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
    return system::TimespecFromFileTime(written);
}

// The file's bytes as written: lines end in "\n" as on other systems.
std::FILE* CreateFileForWriting(const std::string& name)
{
    const std::optional<std::wstring> wide = system::WideFromUtf8(name);
    return wide ? ::_wfopen(wide->c_str(), L"wb") : nullptr;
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
        return system::Utf8FromWide(wide);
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

// Text that is no UTF-8 names no file: it becomes a name no file has.
std::filesystem::path PathFromName(const std::string& name)
{
    return system::WideFromUtf8(name).value_or(L"<");
}

std::string NameFromPath(const std::filesystem::path& path)
{
    return system::Utf8FromWide(path.native());
}

} // namespace ruvelt::cli
