// The standard streams and modification times on Windows. The streams are
// the C runtime's descriptors, in binary mode (BinaryStreams.cpp); names are
// UTF-8 and reach the system as UTF-16.

#include "cli/System.h"

#include "runtime/Exception.h"
#include "runtime/windows/WideText.h"

#include <algorithm>

#include <io.h>
#include <windows.h>

namespace ruvelt::cli {

namespace {

// The most one call of the C runtime moves.
constexpr std::size_t Chunk = std::size_t{1} << 30;

} // namespace

// A console, not a file or a pipe (which _isatty would take the NUL device
// for, too).
bool StandardErrorIsTerminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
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
            throw EReadError(std::string(messages::StreamRead));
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
            throw EWriteError(std::string(messages::StreamWrite));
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
    // 100-nanosecond steps since 1601.
    constexpr long long UnixEpoch = 116444736000000000LL;
    const long long steps =
        static_cast<long long>((static_cast<unsigned long long>(written.dwHighDateTime) << 32) | written.dwLowDateTime) -
        UnixEpoch;
    long long seconds = steps / 10000000LL, rest = steps % 10000000LL;
    if (rest < 0) {
        --seconds;
        rest += 10000000LL;
    }
    std::timespec time{};
    time.tv_sec = static_cast<std::time_t>(seconds);
    time.tv_nsec = static_cast<long>(rest * 100);
    return time;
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
