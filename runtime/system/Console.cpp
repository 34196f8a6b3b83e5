/*
 * Text goes through the console when WriteToConsole finds one, otherwise through the C streams as
 * bytes; standard input and output move in pieces until done.
 */
#include "runtime/system/Console.h"

#include "runtime/Exception.h"
#include "runtime/system/Native.h"

#include <cstdio>
#include <string>

namespace ruvelt::system {

bool StandardErrorIsTerminal()
{
    return StandardErrorIsInteractive();
}

bool WriteBytes(Channel channel, std::string_view text)
{
    std::FILE* const stream = channel == Channel::Error ? stderr : stdout;
    const bool whole = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // Flushed even after a short write, so the text is out at once; either failing gives false.
    return std::fflush(stream) == 0 && whole;
}

bool WriteText(Channel channel, std::string_view text)
{
    const int console = WriteToConsole(channel == Channel::Error, text);
    // A negative result means no console; 1 means a whole write there.
    if (console >= 0)
        return console == 1;
    return WriteBytes(channel, text);
}

std::vector<std::uint8_t> ReadStandardInput()
{
    std::vector<std::uint8_t> bytes;
    std::size_t filled = 0;
    for (;;) {
        // Starts at 64 KiB and doubles when full: 100 KiB of input reads 64 KiB, grows to 128 KiB,
        // reads 36 KiB, meets 0 and is cut to 100 KiB.
        if (filled == bytes.size())
            bytes.resize(bytes.empty() ? 64 * 1024 : bytes.size() * 2);
        const std::ptrdiff_t got = ReadStandardInputSome(bytes.data() + filled, bytes.size() - filled);
        if (got == 0)
            break;
        if (got < 0)
            Raise(Failure::StreamRead, LastSystemReason());
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

void WriteStandardOutput(std::span<const std::uint8_t> data)
{
    while (!data.empty()) {
        const std::ptrdiff_t put = WriteStandardOutputSome(data.data(), data.size());
        if (put < 0)
            Raise(Failure::StreamWrite, LastSystemReason());
        // A write that takes nothing is raised rather than retried, which would loop without end.
        if (put == 0)
            Raise(Failure::StreamWrite, std::string(kWroteNothing));
        data = data.subspan(static_cast<std::size_t>(put));
    }
}

} // namespace ruvelt::system
