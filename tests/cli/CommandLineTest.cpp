// ruvelt-convert's command line as getopt_long reads it, through the real
// program: every form of an option that getopt-based tools take, and each
// refusal naming the option.

#include "tests/support/Oracles.h"
#include "tests/cli/Converter.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ruvelt::test;

namespace {

Rgb Pixel(int x, int y)
{
    // For the 9×7 pictures here, x runs up to 8 and y up to 6, so red stays at or below 160, green
    // at or below 180, and blue at or below 14. None of the casts to uint8_t wrap.
    return {static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 30), static_cast<std::uint8_t>(x + y)};
}

Bytes Expected(int quality)
{
    // The reference output comes from cjpeg, run on the same 9×7 picture at the given quality.
    // Every accepted command line must therefore write a file equal to it byte for byte.
    return CjpegProgressive(Bmp24ForCjpeg(9, 7, Pixel), quality);
}

} // namespace

TEST(RuveltConvertOptions, TakesEveryFormGetoptLongTakes)
{
    // Expected runs cjpeg, so this test depends on that program.
    REQUIRE_PROGRAM(CjpegProgram);
    TempDir dir;
    const std::string source = dir.Write("in.bmp", Bmp24(9, 7, Pixel));
    // A source whose name looks like an option, after "--".
    const std::string dashed = dir.Write("-in.bmp", Bmp24(9, 7, Pixel));
    std::filesystem::create_directory(dir.File("tree"));
    dir.Write("tree/in.bmp", Bmp24(9, 7, Pixel));
    // With -o, the source in.bmp is written to out/in.jpg. So is tree/in.bmp in the recursive
    // cases, since its place under tree is kept under out. That is why one path serves every
    // batched case.
    const std::string out = dir.File("out"), target = dir.File("out.jpg"), batched = dir.File("out/in.jpg");
    const std::string tree = dir.File("tree");
    // written is the file that must appear, and quality is the one Expected builds the reference
    // with. Cases that pass no -q are compared against quality 100.
    const struct {
        std::vector<std::string> arguments;
        std::string written;
        int quality;
    } cases[] = {
        {{"-q85", source, target}, target, 85},                // a value attached to its short option
        {{"-q", "85", source, target}, target, 85},
        {{"--quality=85", source, target}, target, 85},        // --name=value
        {{"--quality", "85", source, target}, target, 85},
        {{"--qual", "85", source, target}, target, 85},        // a prefix that names one option
        {{"--qua=85", source, target}, target, 85},
        {{source, target, "-q", "85"}, target, 85},            // options after the operands
        {{"-q", "85", "--", dashed, target}, target, 85},      // "--" ends the options
        {{"-j4", "-o" + out, "-q85", source}, batched, 85},    // -j4, -oDIR
        {{"--output-dir=" + out, "--jobs=2", source}, batched, 100},
        {{"--out", out, "--job", "2", source}, batched, 100},
        {{"-ruo" + out, tree}, batched, 100},                  // bundled, the last with its value attached
        {{"-rj", "2", "-o", out, tree}, batched, 100},         // bundled, the value in the next argument
        {{"-vq", "70", "-o", out, source}, batched, 70},
        {{"--rec", "--upd", "--no-clob", "--str", "-o", out, tree}, batched, 100},
    };
    // Both outputs are removed before each case, so a file left by an earlier case cannot make a
    // later one pass.
    for (const auto& c : cases) {
        std::filesystem::remove_all(out);
        std::filesystem::remove(target);
        const ProgramResult run = RunConvert(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << testing::PrintToString(c.arguments) << run.err;
        EXPECT_EQ(ReadFileBytes(c.written), Expected(c.quality)) << testing::PrintToString(c.arguments);
    }
}

TEST(RuveltConvertOptions, ARefusedCommandLineNamesTheOptionAndPointsToTheHelp)
{
    TempDir dir;
    // Every case below is refused before any source is read, so a 2×2 picture is enough.
    const std::string source = dir.Write("in.bmp", Bmp24(2, 2, Pixel));
    const std::string target = dir.File("a.jpg"), out = dir.File("out");
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--qu", "85", source, target}, "option '--qu' is ambiguous (--quality, --quiet)"},
        {{"--n", source, target}, "option '--n' is ambiguous (--null, --no-clobber)"},
        {{"--bogus", source, target}, "unknown option '--bogus'"},
        {{"--bogus=1", source, target}, "unknown option '--bogus'"},
        {{"-x", source, target}, "unknown option '-x'"},
        {{"-rx", "-o", out, source}, "unknown option '-x'"},
        {{"-xr", "-o", out, source}, "unknown option '-x'"},
        {{"--recursive=yes", "-o", out, source}, "option '--recursive' takes no value"},
        {{"--rec=yes", "-o", out, source}, "option '--recursive' takes no value"},
        {{"--version=2"}, "option '--version' takes no value"},
        {{source, target, "-q"}, "option '-q' needs a value"},
        {{source, target, "-rq"}, "option '-q' needs a value"},
        {{source, target, "--quality"}, "option '--quality' needs a value"},
        {{source, target, "--qual"}, "option '--quality' needs a value"},
        {{"-o", out, source, "--shard"}, "option '--shard' needs a value"},
        {{"-q", "abc", source, target}, "--quality: 'abc' is not a valid integer value"},
        {{"-q", "5 ", source, target}, "--quality: '5 ' is not a valid integer value"},
        {{"--quality=", source, target}, "--quality: '' is not a valid integer value"},
        {{"-j0", "-o", out, source}, "--jobs takes a whole number from 1 to 1024, not '0'"},
        {{"-o", out, "--shard=3/2", source}, "--shard takes K/N, whole numbers with 1 <= K <= N <= 1000000, not '3/2'"},
        {{"-r", source, target}, "--recursive needs --output-dir"},
        {{"-n", "--report", dir.File("r.jsonl"), "-o", out, source}, "--dry-run writes nothing, so it takes no --report"},
    };
    // Each refusal must exit with 2, print exactly one reason and the help line on standard error,
    // and print nothing on standard output.
    for (const auto& c : cases) {
        const ProgramResult run = RunConvert(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << testing::PrintToString(c.arguments);
        EXPECT_EQ(run.err, "ruvelt-convert: " + c.message + "\nTry 'ruvelt-convert --help' for more information.\n");
        EXPECT_EQ(run.out, "");
    }
    // Only in.bmp may remain in the folder. No case may create a.jpg, out or r.jsonl.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "nothing was written";
}

TEST(RuveltConvertOptions, ChecksTheQualityOnceBeforeAnyFile)
{
    TempDir dir;
    const std::string out = dir.File("out");
    // The four readable sources and one missing source, converted with two jobs, would show a
    // warning printed per file or per worker.
    std::vector<std::string> arguments = {"-q", "300", "-j", "2", "-o", out};
    for (int i = 0; i < 4; ++i)
        arguments.push_back(dir.Write("in" + std::to_string(i) + ".bmp", Bmp24(2, 2, Pixel)));
    arguments.push_back(dir.File("missing.bmp"));
    const ProgramResult warned = RunConvert(arguments);
    // Status 3 comes from the missing source. The out-of-range quality alone only warns.
    EXPECT_EQ(warned.exitCode, 3);
    // One warning for the run, before the missing file's line.
    EXPECT_TRUE(warned.err.starts_with("ruvelt-convert: warning: quality 300 is read as 44\n"
                                       "ruvelt-convert: " + dir.File("missing.bmp") + ": Cannot open file "))
        << warned.err;
    // Two newlines mean exactly the warning and the missing file's line, with nothing repeated
    // across the five sources or two jobs.
    EXPECT_EQ(std::count(warned.err.begin(), warned.err.end(), '\n'), 2) << warned.err;

    // arguments[1] is the value after -q, so only the quality changes for the second run.
    arguments[1] = "abc";
    std::filesystem::remove_all(out);
    const ProgramResult refused = RunConvert(arguments);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.starts_with("ruvelt-convert: --quality: 'abc' is not a valid integer value\n")) << refused.err;
    // If missing.bmp appears nowhere, the quality was refused before any source was opened.
    EXPECT_EQ(refused.err.find("missing.bmp"), std::string::npos) << "no file was looked at";
    EXPECT_FALSE(std::filesystem::exists(out + "/in0.jpg"));
}
