/*
 * Runs a program as a child process for the tests, with its standard input, output and error on
 * files, and returns its exit code and the text it wrote. RunProgram picks one of two paths from
 * the program file's first two bytes. A Windows executable is started directly and waited on
 * through its process handle. Any other file is run through the host's shell, and the exit code is
 * polled for in a file. In both cases the output files sit in a temporary folder made per call and
 * are read only after the child has ended.
 */
#include "tests/support/Process.h"

#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <windows.h>
#include <psapi.h>

namespace ruvelt::test {

namespace {

// Converts UTF-8 to UTF-16 in two calls: the first, with no buffer, returns how many wide
// characters are needed, and the second fills a string of exactly that size. Empty input returns
// at once, without either call.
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
    // An argument with no space, tab or quote is appended as it is. An empty argument falls
    // through and gets a pair of quotes, so it reads back as an empty argument instead of
    // vanishing.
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
        // Pending backslashes are written once each before an ordinary character, but doubled plus
        // one before a quote. So say "hi" becomes "say \"hi\"" and reads back with its quotes.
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
    // Setting the inherit flag lets the child receive this handle, which CreateProcessW passes on
    // because Start sets its inherit argument to TRUE.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE file = ::CreateFileW(Wide(name).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                      disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + name);
    return file;
}

bool IsWindowsProgram(const std::string& fileName)
{
    std::ifstream program(std::filesystem::path(Wide(fileName)), std::ios::binary);
    char magic[2] = {};
    // A file that cannot be opened, or is shorter than two bytes, fails the read and is run as a
    // host program.
    return program.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

// Starts the program with its standard streams on files, in the folder
// given; the handle of the new process.
HANDLE Start(const std::vector<std::string>& argv, const std::string& input, const std::string& out,
             const std::string& err, const std::string& folder)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    // With no input file the child reads the NUL device, so it sees end of file at once.
    startup.hStdInput = Inheritable(input.empty() ? "NUL" : input, GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = Inheritable(out, GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = Inheritable(err, GENERIC_WRITE, CREATE_ALWAYS);
    std::wstring line = CommandLine(argv);
    PROCESS_INFORMATION process{};
    // The command line goes in as a writable buffer, since CreateProcessW may change it. The wide
    // folder name is a temporary that lives to the end of this full expression, so its pointer
    // stays valid for the call. An empty folder passes null, and the child starts in this
    // process's current folder.
    const BOOL started = ::CreateProcessW(Wide(argv.at(0)).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          folder.empty() ? nullptr : Wide(folder).c_str(), &startup, &process);
    ::CloseHandle(startup.hStdInput);
    ::CloseHandle(startup.hStdOutput);
    ::CloseHandle(startup.hStdError);
    // By this point the parent's copies of the three files are closed, even if the start failed; a
    // started child keeps its own inherited copies.
    if (!started)
        throw std::runtime_error("cannot start " + argv[0]);
    ::CloseHandle(process.hThread);
    // The caller owns the returned process handle and must close it.
    return process.hProcess;
}

// Blocks until the process ends, then closes the handle it was given, so a handle from Start is
// waited on once only.
int WaitForWindowsProgram(HANDLE process)
{
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    ::CloseHandle(process);
    return static_cast<int>(code);
}

// Wine starts a program of the build host too, but tracks it no further:
// its process handle tells neither its end nor its exit code, and a pipe
// does not reach it. So the host's shell runs it and leaves its exit code
// in a file of the folder, moved into place once written.
constexpr const char* kExitFile = ".exit";
// The shell gets the program as $0 and its arguments as $@. The exit status is written relative to
// the folder the shell starts in, which is why RunProgram starts it in the temporary folder.
constexpr const char* kReportExit = "\"$0\" \"$@\"; echo $? >.exit.tmp; mv .exit.tmp .exit";

std::vector<std::string> HostCommand(const std::vector<std::string>& argv)
{
    std::vector<std::string> command{"Z:/bin/sh", "-c", kReportExit};
    const std::string& program = argv.at(0);
    // A leading Z: is cut off so the shell sees the path as the host names it: Z:/tmp/tool with
    // argument -v gives Z:/bin/sh, -c, the script, /tmp/tool, -v.
    command.push_back(program.starts_with("Z:") ? program.substr(2) : program);
    command.insert(command.end(), argv.begin() + 1, argv.end());
    return command;
}

int WaitForHostProgram(const TempDir& folder)
{
    const std::string exitFile = folder.File(kExitFile);
    // 120 × 100 polls, 10 ms apart, make the two-minute limit named in the error.
    for (int waited = 0; waited < 120 * 100; ++waited) {
        if (std::filesystem::exists(std::filesystem::path(Wide(exitFile)))) {
            const Bytes code = ReadFileBytes(exitFile);
            // std::stoi stops at the newline that echo adds, so a file holding 3 and a newline
            // gives 3.
            return std::stoi(std::string(code.begin(), code.end()));
        }
        ::Sleep(10);
    }
    throw std::runtime_error("the build host's program did not end within two minutes");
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
    ProgramResult result;
    // The program file's first bytes choose the path. A Windows program gets an empty folder, so
    // it runs in this process's current folder.
    if (IsWindowsProgram(argv.at(0))) {
        result.exitCode = WaitForWindowsProgram(Start(argv, input, out, err, {}));
    } else {
        ::CloseHandle(Start(HostCommand(argv), input, out, err, dir.Path().string()));
        // The handle from Start is closed at once; the end is seen only through the exit file
        // written in dir.
        result.exitCode = WaitForHostProgram(dir);
    }
    result.out = AsText(ReadFileBytes(out));
    result.err = AsText(ReadFileBytes(err));
    return result;
}

// Always throws on this platform, whatever the arguments.
ProgramResult RunProgramWithTerminalStderr(const std::vector<std::string>&, unsigned short)
{
    throw std::runtime_error("a pseudo-terminal is a POSIX thing; Windows tests need a console of their own");
}

long ResidentKiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    // Converts working-set bytes to KiB, rounded down, so 10,485,760 bytes give 10,240. A failed
    // query gives 0.
    return static_cast<long>(counters.WorkingSetSize / 1024);
}

} // namespace ruvelt::test
