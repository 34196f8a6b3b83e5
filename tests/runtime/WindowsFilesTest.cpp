// The file rules that only Windows can keep: a source nobody writes while
// it is read, a target nobody else holds, and names outside the code page.

#include "imaging/conversion/Convert.h"
#include "runtime/Exception.h"
#include "runtime/FileWrite.h"
#include "runtime/Stream.h"
#include "tests/support/BmpWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <windows.h>

using namespace ruvelt;
using namespace ruvelt::test;

namespace {

std::wstring Wide(const std::string& utf8)
{
    // Two calls: the first, with no buffer, returns the count of UTF-16 units; the second fills a
    // string of exactly that length.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::filesystem::path HelperProgram()
{
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // GetModuleFileNameW with a null module gives the running test program's path, so the helper
    // is looked up in the same folder.
    return std::filesystem::path(self).parent_path() / L"hold-file.exe";
}

// Another program that holds a file open until this object ends.
class HeldElsewhere {
public:
    HeldElsewhere(const char* mode, const std::string& fileName)
    {
        // Both pipes are made inheritable so the child gets its ends; this side's ends are then
        // made non-inheritable, so the child holds no copy of them and closing input_ here really
        // ends its input.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE childIn = nullptr, childOut = nullptr;
        if (!::CreatePipe(&childIn, &input_, &inherit, 0) || !::CreatePipe(&output_, &childOut, &inherit, 0))
            throw std::runtime_error("no pipe");
        ::SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        ::SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        // The child's standard input and output are the pipe ends; its errors go to this process's
        // own error stream.
        startup.hStdInput = childIn;
        startup.hStdOutput = childOut;
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        const std::wstring program = HelperProgram().wstring();
        // Program and file name are quoted so paths with spaces stay whole, and converted to
        // UTF-16 so names outside the code page reach the child unchanged.
        std::wstring line = L"\"" + program + L"\" " + Wide(mode) + L" \"" + Wide(fileName) + L"\"";
        // Handles are inherited (TRUE), and line is passed as writable data because CreateProcessW
        // may change its command-line buffer; right after, this side closes the child's pipe ends
        // so only the child holds them.
        const BOOL started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                              nullptr, &startup, &process_);
        ::CloseHandle(childIn);
        ::CloseHandle(childOut);
        if (!started)
            throw std::runtime_error("cannot start hold-file.exe");
        // Blocks until the child writes; a reply starting with "held" means it has the file open,
        // and anything else, an empty reply included, throws. One byte is kept free so answer
        // stays zero-terminated.
        char answer[16] = {};
        DWORD got = 0;
        ::ReadFile(output_, answer, sizeof answer - 1, &got, nullptr);
        if (std::string(answer).rfind("held", 0) != 0)
            throw std::runtime_error("hold-file.exe could not open " + fileName);
    }
    // Closes the child's input before waiting for it to exit, so the file is no longer held once
    // this returns; the process, thread and pipe handles are released after.
    ~HeldElsewhere()
    {
        ::CloseHandle(input_);
        ::WaitForSingleObject(process_.hProcess, INFINITE);
        ::CloseHandle(process_.hProcess);
        ::CloseHandle(process_.hThread);
        ::CloseHandle(output_);
    }
    // Not copyable, since a copy would close the same handles and wait on the same process twice.
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;

private:
    // input_ is this side's write end of the child's standard input, output_ the read end of its
    // standard output; process_ holds the child's process and thread handles.
    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
    PROCESS_INFORMATION process_{};
};

// Returns the EFOpenError message, or "opened" when construction succeeds, so a test compares one
// string; other exception types pass on to gtest.
std::string CannotOpen(const std::string& fileName)
{
    try {
        TFileStream stream(fileName);
    } catch (const EFOpenError& e) {
        return e.Message();
    }
    return "opened";
}

std::string CannotCreate(const std::string& fileName, const Bytes& data)
{
    // Same shape for writing: the EFCreateError message, or "written" when WriteWholeFile returns.
    try {
        WriteWholeFile(fileName, data);
    } catch (const EFCreateError& e) {
        return e.Message();
    }
    return "written";
}

// The names in a folder as Windows spells them.
std::vector<std::wstring> NamesIn(const TempDir& dir)
{
    std::vector<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().wstring());
    return names;
}

// The old and new contents differ in length and bytes, so a partial or skipped replacement shows
// in what is read back.
const Bytes kOld = {'o', 'l', 'd'};
const Bytes kNew = {'n', 'e', 'w', '!'};

} // namespace

TEST(WindowsFiles, ASourceHeldOpenForWritingElsewhereDoesNotOpen)
{
    TempDir dir;
    const std::string source = dir.Write("source.bmp", kOld);
    {
        // The inner scope ends the writer before the reader starts; a file held for writing by
        // another process must not open as a source.
        const HeldElsewhere writer("write", source);
        EXPECT_EQ(CannotOpen(source), "Cannot open file " + source);
    }
    // Held for reading only, it opens and reads.
    const HeldElsewhere reader("read", source);
    // A reader elsewhere does not stop this open: reading is shared, while the next test shows
    // writing is not.
    TFileStream stream(source);
    EXPECT_EQ(stream.ReadAll(), kOld);
}

TEST(WindowsFiles, NobodyWritesASourceWhileItIsRead)
{
    TempDir dir;
    const std::string source = dir.Write("source.bmp", kOld);
    const TFileStream stream(source);
    // With the source stream open, even an open that shares both reading and writing fails with a
    // sharing violation, which shows the stream's open denies write sharing.
    const HANDLE writer = ::CreateFileW(Wide(source).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Closed only if the open succeeded anyway, so a failing test leaks no handle.
    if (writer != INVALID_HANDLE_VALUE)
        ::CloseHandle(writer);
}

TEST(WindowsFiles, WhatIsNoDiskFileDoesNotOpenWithTheNameAsGiven)
{
    TempDir dir;
    // The process id keeps the pipe name apart from other test runs going at the same time.
    const std::wstring pipeName = L"\\\\.\\pipe\\ruvelt-test-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE pipe = ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 512, 512, 0,
                                           nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const std::string pipeUtf8 = std::filesystem::path(pipeName).string();
    // Each name must fail with the open message carrying the name exactly as passed: a missing
    // file, the folder written two ways, the NUL device and the named pipe among them.
    for (const std::string& name : {dir.File("missing.bmp"), dir.Path().string(), dir.Path().string() + "\\.\\",
                                    std::string("NUL"), pipeUtf8, dir.File("bad\xff\xfename.bmp")})
        EXPECT_EQ(CannotOpen(name), "Cannot open file " + name);
    ::CloseHandle(pipe);
}

TEST(WindowsFiles, ATargetOpenElsewhereIsNotReplaced)
{
    TempDir dir;
    const std::string target = dir.Write("target.jpg", kOld);
    for (const char* mode : {"read", "write"}) {
        // A fresh holder is made for each mode, and in both the replacement must fail with the
        // create message.
        const HeldElsewhere holder(mode, target);
        EXPECT_EQ(CannotCreate(target, kNew), "Cannot create file " + target) << mode;
    }
    // The failed writes leave the old bytes, and the folder lists only the target, so no temporary
    // file was left behind.
    EXPECT_EQ(ReadFileBytes(target), kOld);
    EXPECT_EQ(NamesIn(dir), std::vector<std::wstring>{L"target.jpg"}) << "a temporary file was left";
}

TEST(WindowsFiles, AReadOnlyTargetOrAFolderIsNotReplaced)
{
    TempDir dir;
    const std::string target = dir.Write("target.jpg", kOld);
    // A read-only target refuses replacement; its attribute is set back to normal afterwards.
    ASSERT_TRUE(::SetFileAttributesW(Wide(target).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(CannotCreate(target, kNew), "Cannot create file " + target);
    EXPECT_EQ(ReadFileBytes(target), kOld);
    ::SetFileAttributesW(Wide(target).c_str(), FILE_ATTRIBUTE_NORMAL);

    // A folder, a path through a folder that does not exist and a name ending in a separator
    // cannot be created either, and none leaves an entry behind.
    for (const std::string& name : {dir.Path().string(), dir.File("no folder\\target.jpg"), dir.File("ends\\")})
        EXPECT_EQ(CannotCreate(name, kNew), "Cannot create file " + name);
    EXPECT_EQ(NamesIn(dir), std::vector<std::wstring>{L"target.jpg"});
}

TEST(WindowsFiles, ATargetIsReplacedWholeAndADeviceWrittenWhereItStands)
{
    TempDir dir;
    const std::string target = dir.Write("target.jpg", kOld);
    // Replacing an existing file, writing an empty one and writing the NUL device all succeed; NUL
    // is written in place, so the folder ends with exactly target.jpg and empty.jpg.
    WriteWholeFile(target, kNew);
    EXPECT_EQ(ReadFileBytes(target), kNew);
    WriteWholeFile(dir.File("empty.jpg"), {});
    EXPECT_EQ(ReadFileBytes(dir.File("empty.jpg")), Bytes{});
    WriteWholeFile("NUL", kNew);
    EXPECT_EQ(NamesIn(dir).size(), 2u);
}

TEST(WindowsFiles, AReplacedTargetKeepsItsAttributes)
{
    TempDir dir;
    // What a file just written has of its own: the archive mark, or none.
    constexpr DWORD kShown = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    // Each case is set on a freshly written target, replaced, then compared only on the kShown
    // bits, so the archive mark a new file may carry does not matter.
    const DWORD cases[] = {
        FILE_ATTRIBUTE_HIDDEN,
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
        FILE_ATTRIBUTE_NORMAL,
    };
    for (const DWORD attributes : cases) {
        const std::string target = dir.Write("target.jpg", kOld);
        ASSERT_TRUE(::SetFileAttributesW(Wide(target).c_str(), attributes));
        WriteWholeFile(target, kNew);
        EXPECT_EQ(ReadFileBytes(target), kNew);
        EXPECT_EQ(::GetFileAttributesW(Wide(target).c_str()) & kShown, attributes & kShown) << attributes;
        // Attributes are cleared and the file removed so the next case starts from a newly written
        // target.
        ASSERT_TRUE(::SetFileAttributesW(Wide(target).c_str(), FILE_ATTRIBUTE_NORMAL));
        std::filesystem::remove(target);
    }
    EXPECT_EQ(NamesIn(dir), std::vector<std::wstring>{}) << "no temporary file left";
}

// The last write time of a file, as seconds since 1970 (whole seconds:
// that is what the group is given below).
long long WrittenSeconds(const std::string& fileName)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    EXPECT_TRUE(::GetFileAttributesExW(Wide(fileName).c_str(), GetFileExInfoStandard, &data)) << fileName;
    // FILETIME splits a count of 100-nanosecond steps since 1601 into two 32-bit halves.
    // Subtracting the steps from 1601 to 1970 and dividing by 10,000,000 gives seconds since 1970;
    // for example 1000000000 seconds is 116444736000000000 + 10^16 steps.
    const auto steps = (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                       data.ftLastWriteTime.dwLowDateTime;
    return (static_cast<long long>(steps) - 116444736000000000LL) / 10000000LL;
}

TEST(WindowsFiles, AGroupNamesItsTargetsAtCommitWithTheirTimesAndRefusesOneTakenMeanwhile)
{
    TempDir dir;
    const std::string kept = dir.Write("kept.jpg", kOld), taken = dir.Write("taken.jpg", kOld);
    const std::string created = dir.File("created.jpg");
    const std::timespec time{1000000000, 0}; // 2001-09-09
    std::vector<std::string> outcomes;
    {
        // Each Write is only queued: its callback records "written" or the failure's message, and
        // nothing on disk changes until Commit, as the two checks below show.
        TargetGroup group;
        for (const std::string& name : {kept, taken, created})
            group.Write(name, kNew, [&outcomes, name](std::exception_ptr failure) {
                try {
                    if (failure)
                        std::rethrow_exception(failure);
                    outcomes.push_back(name + ": written");
                } catch (const std::exception& error) {
                    outcomes.push_back(name + ": " + error.what());
                }
            }, time);
        EXPECT_EQ(ReadFileBytes(kept), kOld) << "a target changed before the commit";
        EXPECT_FALSE(std::filesystem::exists(Wide(created)));
        // The holder is taken after the writes are queued but before Commit and outlives it, so
        // the refusal shows each target is checked at commit time.
        const HeldElsewhere holder("read", taken);
        group.Commit();
    }
    // One outcome per target, in the order the writes were queued; the taken one reports its
    // create message while the other two still go through.
    EXPECT_EQ(outcomes, (std::vector<std::string>{kept + ": written", taken + ": Cannot create file " + taken,
                                                  created + ": written"}));
    EXPECT_EQ(ReadFileBytes(kept), kNew);
    EXPECT_EQ(ReadFileBytes(created), kNew);
    EXPECT_EQ(ReadFileBytes(taken), kOld);
    // The committed files carry the given time as their last write time, checked to the whole
    // second.
    EXPECT_EQ(WrittenSeconds(kept), 1000000000);
    EXPECT_EQ(WrittenSeconds(created), 1000000000);
    std::vector<std::wstring> names = NamesIn(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"created.jpg", L"kept.jpg", L"taken.jpg"}))
        << "a temporary file was left";
}

TEST(WindowsFiles, NamesOutsideTheCodePageReachTheSystemAsWritten)
{
    // Cyrillic, CJK, and a character beyond the first 65536, which UTF-16
    // spells as a surrogate pair: no single-byte code page holds them all.
    const std::string name = "\xd0\x96\xe6\x97\xa5\xe6\x9c\xac\xf0\x9f\x98\x80";
    // The same name in UTF-16, which the folder listing must show.
    const std::wstring wideName = L"\u0416\u65e5\u672c\U0001F600";
    TempDir dir;
    const std::string folder = dir.Path().string() + "\\";
    const std::string source = folder + name + ".bmp", target = folder + name + ".jpg";
    // A 3 x 2 bitmap is written and then converted, so both the writer and the conversion must
    // pass the name through unchanged.
    WriteWholeFile(source, Bmp24(3, 2, [](int x, int y) { return Rgb{static_cast<std::uint8_t>(x * 80), 0,
                                                                       static_cast<std::uint8_t>(y * 90)}; }));
    ConvertBitmapFile(source, "75", target);

    auto names = NamesIn(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{wideName + L".bmp", wideName + L".jpg"}));
    TFileStream written(target);
    const Bytes jpeg = written.ReadAll();
    // A JPEG stream starts with the bytes FF D8, enough to show the target holds JPEG data.
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    // A missing file with the same name still yields the open message with the name exactly as
    // given.
    EXPECT_EQ(CannotOpen(folder + name + ".gif"), "Cannot open file " + folder + name + ".gif");
}
