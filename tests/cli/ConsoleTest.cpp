// ruvelt-convert's messages on Windows as a console shows them and as a
// pipe carries them. This program runs with a console of its own (CTest
// starts it under script(1), whose terminal Wine gives a console host):
// each run of ruvelt-convert writes its standard error to that console,
// and what the console then holds is read back from its screen, character
// by character. A program that wrote its UTF-8 bytes to the console would
// show them in the console's code page, one wrong character a byte.

#include "runtime/FileWrite.h"
#include "runtime/system/windows/ErrorText.h"
#include "tests/support/BmpWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include <windows.h>

using namespace ruvelt::test;

namespace {

const std::wstring kProgram = std::filesystem::path(RUVELT_BIN_DIR "/ruvelt-convert.exe").wstring();

// Cyrillic, CJK and a character outside the 16-bit range: no code page
// holds them all.
const std::string kName = "\xd0\x96\xe6\x97\xa5\xe6\x9c\xac\xf0\x9f\x98\x80";
const std::wstring kWideName = std::filesystem::path(std::u8string(kName.begin(), kName.end())).wstring();

HANDLE Console()
{
    return ::GetStdHandle(STD_ERROR_HANDLE);
}

// Blanks the screen and puts the cursor at its top.
// Also widens the screen so that a failure's line and its reason fit one row.
void ClearScreen()
{
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(Console(), &screen));
    if (screen.dwSize.X < 200 && ::SetConsoleScreenBufferSize(Console(), COORD{200, screen.dwSize.Y})) {
        ASSERT_TRUE(::GetConsoleScreenBufferInfo(Console(), &screen));
    }
    DWORD done = 0;
    const auto cells = static_cast<DWORD>(screen.dwSize.X) * static_cast<DWORD>(screen.dwSize.Y);
    ::FillConsoleOutputCharacterW(Console(), L' ', cells, COORD{0, 0}, &done);
    ::SetConsoleCursorPosition(Console(), COORD{0, 0});
}

// The rows from the top of the screen to the cursor's, each without the
// blanks at its end; the cursor's row last, when it holds anything.
std::vector<std::wstring> ScreenRows()
{
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (!::GetConsoleScreenBufferInfo(Console(), &screen))
        throw std::runtime_error("no console");
    std::vector<std::wstring> rows;
    for (SHORT y = 0; y <= screen.dwCursorPosition.Y; ++y) {
        std::wstring row(static_cast<std::size_t>(screen.dwSize.X), L' ');
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(Console(), row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &read);
        row.resize(read);
        row.erase(row.find_last_not_of(L' ') + 1);
        if (y < screen.dwCursorPosition.Y || !row.empty())
            rows.push_back(row);
    }
    return rows;
}

// Runs ruvelt-convert in folder with its standard error on err, its
// standard input and output on the null device; the exit code.
int RunConvert(const std::wstring& arguments, const std::filesystem::path& folder, HANDLE err)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                     OPEN_EXISTING, 0, nullptr);
    ::SetHandleInformation(err, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = nul;
    startup.hStdError = err;
    std::wstring line = L"ruvelt-convert " + arguments;
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(kProgram.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          folder.c_str(), &startup, &process);
    ::CloseHandle(nul);
    if (!started)
        throw std::runtime_error("cannot start ruvelt-convert");
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

Rgb Pixel(int x, int y)
{
    return {static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 30), 9};
}

// A folder with two bitmaps and a file of the name above that is none.
struct Batch {
    TempDir dir;
    Batch()
    {
        ruvelt::WriteWholeFile(dir.File("one.bmp"), Bmp24(9, 7, Pixel));
        ruvelt::WriteWholeFile(dir.File("two.bmp"), Bmp24(30, 20, Pixel));
        ruvelt::WriteWholeFile(dir.Path().string() + "\\" + kName + ".bmp", Bytes{'B', 'M'});
        std::filesystem::create_directory(dir.Path() / "out");
    }
    std::wstring Arguments() const { return L"-j 1 -o out one.bmp two.bmp " + kWideName + L".bmp"; }
    std::uintmax_t Written() const
    {
        return std::filesystem::file_size(dir.Path() / "out" / "one.jpg") +
               std::filesystem::file_size(dir.Path() / "out" / "two.jpg");
    }
};

} // namespace

TEST(RuveltConvertOnAConsole, RunsWithAConsole)
{
    DWORD mode = 0;
    ASSERT_TRUE(::GetConsoleMode(Console(), &mode)) << "start this program on a terminal (CTest runs it under script)";
}

TEST(RuveltConvertOnAConsole, ShowsEveryNameAsItIsSpelled)
{
    TempDir dir;
    ClearScreen();
    // A source that is not there is a fault of the run (status 3).
    EXPECT_EQ(RunConvert(kWideName + L".bmp out.jpg", dir.Path(), Console()), 3);
    const std::string reason = ruvelt::system::WindowsErrorText(ERROR_FILE_NOT_FOUND);
    const std::vector<std::wstring> expected = {L"ruvelt-convert: Cannot open file " + kWideName + L".bmp. (" +
                                                std::wstring(reason.begin(), reason.end()) + L")"};
    EXPECT_EQ(ScreenRows(), expected);
}

TEST(RuveltConvertOnAConsole, KeepsTheProgressOnOneLineBelowTheFailures)
{
    const Batch batch;
    ClearScreen();
    EXPECT_EQ(RunConvert(batch.Arguments(), batch.dir.Path(), Console()), 1);
    // The progress line is drawn over in place ("\r"), and a failure takes
    // its place with no trace of the control sequence that clears it. The
    // two sources hold 2,144 bytes; the rates depend on the machine.
    const std::vector<std::wstring> rows = ScreenRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], L"ruvelt-convert: " + kWideName + L".bmp: Stream read error. (file of 2 bytes, shorter than the 14-byte file header)");
    EXPECT_TRUE(rows[1].starts_with(L"3/3 files (100%), 2.14 kB read, ")) << rows[1];
    EXPECT_TRUE(rows[1].ends_with(L" written")) << rows[1];
    EXPECT_TRUE(rows[2].starts_with(L"2 converted, 0 skipped, 1 failed in ")) << rows[2];
    EXPECT_TRUE(rows[2].ends_with(L"/s)")) << rows[2];
    EXPECT_GT(batch.Written(), 0u);
}

TEST(RuveltConvertThroughAPipe, WritesUtf8AndNoProgress)
{
    const Batch batch;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(::CreatePipe(&read, &write, &inherit, 1 << 16));
    ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    const int exitCode = RunConvert(batch.Arguments(), batch.dir.Path(), write);
    ::CloseHandle(write);
    std::string err;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0)
        err.append(buffer, got);
    ::CloseHandle(read);
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(err, "ruvelt-convert: " + kName + ".bmp: Stream read error. (file of 2 bytes, shorter than the 14-byte file header)\n");
}
