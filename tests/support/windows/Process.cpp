#include "tests/support/Process.h"

#include "tests/support/TempDir.h"

#include <stdexcept>

#include <windows.h>
#include <psapi.h>

namespace ruvelt::test {

namespace {

std::wstring Wide(const std::string& text)
{
    if (text.empty())
        return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// One argument quoted as the C runtime's parser reads it back: backslashes
// are literal unless they come before a quote.
void AppendQuoted(std::wstring& line, const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

std::wstring CommandLine(const std::vector<std::string>& argv)
{
    std::wstring line;
    for (const std::string& argument : argv) {
        if (!line.empty())
            line += L' ';
        AppendQuoted(line, Wide(argument));
    }
    return line;
}

// A handle the child inherits.
HANDLE Inheritable(const std::string& name, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE file = ::CreateFileW(Wide(name).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                      disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + name);
    return file;
}

std::string AsText(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input)
{
    TempDir dir;
    const std::string out = dir.File("out"), err = dir.File("err");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = Inheritable(input.empty() ? "NUL" : input, GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = Inheritable(out, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = Inheritable(err, GENERIC_WRITE, CREATE_ALWAYS);
    std::wstring line = CommandLine(argv);
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(Wide(argv.at(0)).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          nullptr, &startup, &process);
    ::CloseHandle(startup.hStdInput);
    ::CloseHandle(startup.hStdOutput);
    ::CloseHandle(startup.hStdError);
    if (!started)
        throw std::runtime_error("cannot start " + argv[0]);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    ProgramResult result;
    result.exitCode = static_cast<int>(code);
    result.out = AsText(ReadFileBytes(out));
    result.err = AsText(ReadFileBytes(err));
    return result;
}

ProgramResult RunProgramWithTerminalStderr(const std::vector<std::string>&)
{
    throw std::runtime_error("a pseudo-terminal is a POSIX thing; Windows tests need a console of their own");
}

long ResidentKiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return static_cast<long>(counters.WorkingSetSize / 1024);
}

} // namespace ruvelt::test
