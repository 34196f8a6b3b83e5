// Names longer than Windows' classic limit of 260 characters: sources,
// folders and targets past it convert as any other.

#include "tests/support/Oracles.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <windows.h>

using namespace ruvelt::test;

namespace {

const std::string kProgram = std::string(RUVELT_BIN_DIR) + "/ruvelt-convert" RUVELT_EXE_SUFFIX;

Rgb Pixel(int x, int y)
{
    return {static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 30), 5};
}

// The test's own calls take the long form, which every call accepts.
std::wstring LongForm(const std::string& name)
{
    return L"\\\\?\\" + std::wstring(name.begin(), name.end());
}

void WriteLong(const std::string& name, const Bytes& bytes)
{
    const HANDLE file = ::CreateFileW(LongForm(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
    DWORD written = 0;
    EXPECT_TRUE(::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ::CloseHandle(file);
}

Bytes ReadLong(const std::string& name)
{
    const HANDLE file = ::CreateFileW(LongForm(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    // Reads at most one MiB in a single call, which is enough for the small JPEGs here. A file
    // that cannot be opened yields empty bytes, so the later comparison fails instead of the test
    // crashing.
    Bytes bytes(1 << 20);
    DWORD got = 0;
    ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    ::CloseHandle(file);
    bytes.resize(got);
    return bytes;
}

bool ExistsLong(const std::string& name)
{
    return ::GetFileAttributesW(LongForm(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

TEST(RuveltConvertLongPaths, ConvertsSourcesFoldersAndTargetsPastTheClassicLimit)
{
    TempDir dir;
    // Seven folders of 40 characters: the bitmap's name is past 300.
    std::string deep = dir.Path().string() + "\\tree";
    ASSERT_TRUE(::CreateDirectoryW(LongForm(deep).c_str(), nullptr));
    std::string relative;
    for (int level = 0; level < 7; ++level) {
        // Each part is 39 copies of one letter plus the level digit; level 2, for example, is 39
        // 'c's then "2". With its backslash, each level adds 41 characters, 287 over seven levels.
        const std::string part = std::string(39, static_cast<char>('a' + level)) + std::to_string(level);
        deep += "\\" + part;
        // Keeps the chain as a path below tree, with a trailing backslash, so the mirrored target
        // under out can be spelled below.
        relative += part + "\\";
        ASSERT_TRUE(::CreateDirectoryW(LongForm(deep).c_str(), nullptr)) << deep.size();
    }
    const std::string source = deep + "\\photo.bmp";
    ASSERT_GT(source.size(), 300u);
    WriteLong(source, Bmp24(9, 7, Pixel));
    const Bytes expected = CjpegProgressive(Bmp24ForCjpeg(9, 7, Pixel), 90);

    const std::string single = deep + "\\single.jpg";
    const ProgramResult one = RunProgram({kProgram, "-q", "90", source, single});
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(ReadLong(single), expected);

    const std::string out = dir.Path().string() + "\\out";
    // With -u and no target yet, the walk converts the bitmap into out, repeating the folder chain
    // below tree.
    const ProgramResult walk = RunProgram({kProgram, "-r", "-u", "-q", "90", "-o", out, dir.Path().string() + "\\tree"});
    EXPECT_EQ(walk.exitCode, 0) << walk.err;
    EXPECT_EQ(walk.err, "");
    const std::string target = out + "\\" + relative + "photo.jpg";
    ASSERT_TRUE(ExistsLong(target)) << target;
    EXPECT_EQ(ReadLong(target), expected);

    // The modification times are read there too: a second update skips it.
    const std::string report = dir.Path().string() + "\\report.jsonl";
    // This run finds the target from the walk above, so -u must skip it.
    const ProgramResult again =
        RunProgram({kProgram, "-r", "-u", "-q", "90", "--report", report, "-o", out, dir.Path().string() + "\\tree"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    const Bytes lines = ReadFileBytes(report);
    EXPECT_NE(std::string(lines.begin(), lines.end()).find("\"outcome\":\"skipped\""), std::string::npos);
}
