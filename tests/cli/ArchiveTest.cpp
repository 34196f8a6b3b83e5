// ruvelt-convert over whole archives: folder trees, file lists, repeated
// runs, parts of a run, pipes and reports, through the real program.

#include "tests/support/Oracles.h"
#include "tests/support/Process.h"
#include "tests/support/Sanitizer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

using namespace ruvelt::test;
namespace fs = std::filesystem;

namespace {

// The program under test, taken from the build's binary folder.
const std::string kProgram = std::string(RUVELT_BIN_DIR) + "/ruvelt-convert";

// Standard input defaults to /dev/null, so a run reads nothing from it unless a test passes a
// file; "-" and "--files-from -" then read that file.
ProgramResult RunConvert(std::vector<std::string> arguments, const std::string& input = "/dev/null")
{
    arguments.insert(arguments.begin(), kProgram);
    return RunProgram(arguments, input);
}

// Colours are fixed by position, so a converted picture shows which bitmap it came from. In the 9
// by 7 bitmaps each channel fits a byte (at most 8*20=160 and 6*30=180), while wider pictures wrap
// through the casts.
Rgb Pixel(int x, int y)
{
    return {static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 30), static_cast<std::uint8_t>(x + y)};
}

// A second pattern, distinct from Pixel's, for sources whose targets must be told apart.
Rgb Other(int x, int y)
{
    return {static_cast<std::uint8_t>(200 - y), static_cast<std::uint8_t>(x * 9), 77};
}

// Built on first use and shared, so every test compares against the same bytes.
const Bytes& PixelBmp()
{
    static const Bytes bmp = Bmp24(9, 7, Pixel);
    return bmp;
}

const Bytes& OtherBmp()
{
    static const Bytes bmp = Bmp24(9, 7, Other);
    return bmp;
}

// Writes bytes at a path below root, making its folders.
std::string Put(const fs::path& root, const std::string& relative, const Bytes& bytes)
{
    // Returns the full path, which tests then pass as a source argument; folders that already
    // exist are left as they are.
    const fs::path path = root / relative;
    fs::create_directories(path.parent_path());
    WriteFileBytes(path.string(), bytes);
    return path.string();
}

// The regular files below root, by their paths relative to it.
std::set<std::string> FilesBelow(const fs::path& root)
{
    std::set<std::string> files;
    // A missing root gives an empty set, which lets a test check that no output folder was made at
    // all.
    if (!fs::exists(root))
        return files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), root).string());
    return files;
}

std::string AsString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The file's bytes as text, empty when there is no such file.
std::string Contents(const std::string& file)
{
    // An empty file reads the same as a missing one.
    return fs::exists(file) ? AsString(ReadFileBytes(file)) : "";
}

std::size_t Lines(const std::string& text)
{
    // Counts new-line characters, so a last line without one is not counted.
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// An archive with what real ones hold: nested folders, names with spaces
// and UTF-8, extensions in any case, files that are no bitmaps, a folder
// named like a bitmap, links to a bitmap, to nothing and back up the tree.
struct Archive {
    // Only names ending in .bmp or .dib, in any case, reached through folders or links, have
    // targets (see Targets). readme.txt, page.bmp.txt and noextension give nothing, though the
    // last two hold bitmap bytes, and the folder x.dib.d is walked rather than converted.
    explicit Archive(const fs::path& root_) : root(root_)
    {
        Put(root, "top.bmp", PixelBmp());
        Put(root, "scans/1998/page 01.BMP", OtherBmp());
        Put(root, "scans/1998/page 02.Dib", PixelBmp());
        Put(root, "scans/größe/ünïcode name.bmp", OtherBmp());
        Put(root, "scans/readme.txt", {'h', 'i'});
        Put(root, "scans/page.bmp.txt", PixelBmp());
        Put(root, "assets/x.dib.d/inner.bmp", PixelBmp());
        Put(root, "assets/noextension", PixelBmp());
        fs::create_directories(root / "empty/deeper");
        // The link leads from scans/1998 back to the root, so a walk that followed it would visit
        // the archive again and again; Targets has nothing below it.
        fs::create_symlink("../..", root / "scans/1998/loop");
        fs::create_symlink("../top.bmp", root / "assets/linked.bmp");
        // A link to a missing file is expected to give no target and no failure, as the first
        // test's exit code 0 and Targets show.
        fs::create_symlink("gone.bmp", root / "assets/dangling.bmp");
    }

    // The targets of the bitmaps, relative to the output folder.
    static std::set<std::string> Targets()
    {
        // Each extension, whatever its case, becomes .jpg: "page 02.Dib" gives "page 02.jpg".
        return {"top.jpg", "scans/1998/page 01.jpg", "scans/1998/page 02.jpg", "scans/größe/ünïcode name.jpg",
                "assets/x.dib.d/inner.jpg", "assets/linked.jpg"};
    }

    fs::path root;
};

long long Nanoseconds(const struct timespec& time)
{
    return time.tv_sec * 1000000000LL + time.tv_nsec;
}

// What a write, a replacement or a change of times would change.
struct Times {
    // Differs when the name comes to stand for another file, as after a replacement.
    ino_t inode = 0;
    long long modified = 0;
    // The change time moves on any write and any change of times, so equal Times mean the file was
    // not touched at all.
    long long changed = 0;
    friend bool operator==(const Times&, const Times&) = default;
};

Times TimesOf(const std::string& file)
{
    struct stat status {};
    // EXPECT rather than ASSERT, because gtest's ASSERT can only return from a function that
    // returns void.
    EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
    return {status.st_ino, Nanoseconds(status.st_mtim), Nanoseconds(status.st_ctim)};
}

void SetModified(const std::string& file, time_t seconds)
{
    // The first entry sets the access time and the second the modification time; both get the same
    // whole second.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    // A failure here returns only from this function; the test goes on, with the failure recorded.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

// The report's lines of sources as Python's JSON reader reads them, one per
// line (the first and last, which describe the run, left out):
// source|target|outcome|message|bytes_read|bytes_written|milliseconds >= 0,
// names turned back into the bytes they stand for. Empty when Python is
// missing.
std::string ParsedReport(const std::string& report)
{
    // Without Python the report cannot be read, so the tests that need it skip first through
    // REQUIRE_PYTHON.
    if (!fs::exists("/usr/bin/python3"))
        return "";
    // Each report line is a JSON object. A null message becomes empty, and milliseconds shows only
    // as True or False because its value varies. A name that is not valid UTF-8 comes back with
    // U+FFFD in place of its bad bytes.
    const char* script = R"(
import json, os, sys
for line in open(sys.argv[1], encoding='utf-8', errors='strict'):
    r = json.loads(line)
    if 'run' in r or 'end' in r:
        continue
    name = lambda v: '' if v is None else os.fsencode(v).decode('utf-8', 'replace')
    fields = [name(r['source']), name(r['target']), r['outcome'], r['message'] or '',
              str(r['bytes_read']), str(r['bytes_written']), str(r['milliseconds'] >= 0)]
    sys.stdout.write('|'.join(fields) + '\n')
)";
    // The script goes in with -c, and the report's path becomes sys.argv[1].
    const ProgramResult run = RunProgram({"/usr/bin/python3", "-c", script, report});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
}

// A macro, not a function, so that GTEST_SKIP returns from the test body itself.
#define REQUIRE_PYTHON()                                                                          \
    if (!fs::exists("/usr/bin/python3"))                                                          \
        GTEST_SKIP() << "python3 reads the report; it is missing"

} // namespace

TEST(RuveltConvertArchives, ARecursiveRunKeepsTheTreeOfEveryBitmapAndSkipsTheRest)
{
    REQUIRE_PROGRAM(CjpegProgram);
    TempDir dir;
    const Archive archive(dir.Path() / "archive");
    const std::string out = dir.File("out/new"); // made as needed
    // With -j 2 two workers run, and the tree they produce must not depend on which of them takes
    // which source.
    const ProgramResult run = RunConvert({"-r", "-j", "2", "-o", out, archive.root.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The set shows that every bitmap reached its target and that nothing else produced one: not
    // readme.txt, the dangling link, or a path through the loop.
    EXPECT_EQ(FilesBelow(out), Archive::Targets());
    // The default settings are expected to give, byte for byte, what cjpeg makes as a progressive
    // JPEG of quality 100.
    const Bytes pixel = CjpegProgressive(Bmp24ForCjpeg(9, 7, Pixel), 100);
    const Bytes other = CjpegProgressive(Bmp24ForCjpeg(9, 7, Other), 100);
    EXPECT_EQ(ReadFileBytes(out + "/top.jpg"), pixel);
    EXPECT_EQ(ReadFileBytes(out + "/scans/1998/page 01.jpg"), other);
    EXPECT_EQ(ReadFileBytes(out + "/scans/größe/ünïcode name.jpg"), other);
    EXPECT_EQ(ReadFileBytes(out + "/assets/linked.jpg"), pixel) << "a link to a bitmap is a bitmap";
    EXPECT_FALSE(fs::exists(out + "/empty")) << "a folder without bitmaps gives no folder";
}

TEST(RuveltConvertArchives, SourcesThatShareATargetConvertOnlyTheFirstInTheWalksOrder)
{
    TempDir dir;
    const std::string out = dir.File("out");
    // Byte order: "a.BMP" < "a.bmp" < "a.dib" < "b.bmp"; a folder's bitmaps
    // come before its folders.
    Put(dir.Path(), "one/a.bmp", OtherBmp());
    Put(dir.Path(), "one/a.BMP", PixelBmp());
    Put(dir.Path(), "one/a.dib", OtherBmp());
    Put(dir.Path(), "one/sub/a.bmp", OtherBmp()); // another target folder: no clash
    Put(dir.Path(), "two/sub/a.bmp", PixelBmp()); // the same relative target as one's
    const std::string flat = Put(dir.Path(), "flat/a.bmp", PixelBmp());
    const ProgramResult run =
        RunConvert({"-r", "-j", "3", "-o", out, dir.File("one"), dir.File("two"), flat});
    // Exit code 1 marks sources that failed while the rest were converted; other tests show 3 for
    // a failure that stops the run.
    EXPECT_EQ(run.exitCode, 1);
    const auto clash = [&](const std::string& later, const std::string& target, const std::string& first) {
        return "ruvelt-convert: " + dir.File(later) + ": " + out + "/" + target + " is already the target of " +
               dir.File(first) + ".\n";
    };
    // Even with -j 3, the winner follows the walk and the order of the arguments, not which worker
    // finishes first. "one/a.BMP" comes first ('B' sorts below 'b'), and flat/a.bmp, given last,
    // targets the same a.jpg in the shared output folder.
    for (const std::string& line : {clash("one/a.bmp", "a.jpg", "one/a.BMP"), clash("one/a.dib", "a.jpg", "one/a.BMP"),
                                    clash("two/sub/a.bmp", "sub/a.jpg", "one/sub/a.bmp"),
                                    clash("flat/a.bmp", "a.jpg", "one/a.BMP")})
        EXPECT_NE(run.err.find(line), std::string::npos) << line << run.err;
    // Exactly the four clashes, and no other message.
    EXPECT_EQ(Lines(run.err), 4u) << run.err;
    EXPECT_EQ(FilesBelow(out), (std::set<std::string>{"a.jpg", "sub/a.jpg"}));
    // The winners' pictures: "one/a.BMP" is Pixel, "one/sub/a.bmp" is Other.
    const ProgramResult pixel = RunConvert({dir.File("one/a.BMP"), dir.File("pixel.jpg")});
    const ProgramResult other = RunConvert({dir.File("one/sub/a.bmp"), dir.File("other.jpg")});
    // Exit codes are never negative, so a sum of 0 means both runs succeeded.
    ASSERT_EQ(pixel.exitCode + other.exitCode, 0);
    EXPECT_EQ(ReadFileBytes(out + "/a.jpg"), ReadFileBytes(dir.File("pixel.jpg")));
    EXPECT_EQ(ReadFileBytes(out + "/sub/a.jpg"), ReadFileBytes(dir.File("other.jpg")));
}

TEST(RuveltConvertArchives, AFolderIsASourceOnlyWithRecursive)
{
    TempDir dir;
    Put(dir.Path(), "tree/a.bmp", PixelBmp());
    const ProgramResult run = RunConvert({"-o", dir.File("out"), dir.File("tree")});
    // Without -r the folder is opened as a file and fails with the system's "Is a directory"; the
    // run ends with 3 and makes no output folder.
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err,
              "ruvelt-convert: " + dir.File("tree") + ": Cannot open file " + dir.File("tree") + ". (Is a directory)\n");
    EXPECT_EQ(FilesBelow(dir.File("out")), std::set<std::string>{});
}

TEST(RuveltConvertArchives, AFileListNamesSourcesByLineOrByNulFromAFileOrStandardInput)
{
    TempDir dir;
    const std::string spaced = Put(dir.Path(), "in/with space.bmp", PixelBmp());
    const std::string utf8 = Put(dir.Path(), "in/ÿ€.bmp", OtherBmp());
    const std::string newline = Put(dir.Path(), "in/two\nlines.bmp", PixelBmp());
    Put(dir.Path(), "tree/deep/t.bmp", OtherBmp());
    const std::string tree = dir.File("tree");
    // Each case gives the list's bytes, the options, whether the list arrives on standard input as
    // "-", and the expected targets. The last list has no NUL after the folder. A folder named in
    // a list is walked, and its bitmaps land below the output folder by their path within it
    // ("deep/t.jpg").
    const struct {
        const char* name;
        std::string list;
        std::vector<std::string> options;
        bool fromStandardInput;
        std::set<std::string> targets;
    } cases[] = {
        {"lines, an empty one among them", spaced + "\n\n" + utf8 + "\n", {}, false,
         {"with space.jpg", "ÿ€.jpg"}},
        {"lines without a final new line", spaced + "\n" + utf8, {}, true, {"with space.jpg", "ÿ€.jpg"}},
        {"NUL-separated, a name with a new line", spaced + '\0' + newline + '\0' + utf8 + '\0', {"--null"}, false,
         {"with space.jpg", "two\nlines.jpg", "ÿ€.jpg"}},
        {"NUL-separated from standard input, a folder walked", newline + '\0' + tree, {"-0", "-r"}, true,
         {"two\nlines.jpg", "deep/t.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.File("out");
        // Each case starts with no output folder, so FilesBelow sees only that case's targets.
        fs::remove_all(out);
        const std::string list = dir.Write("list", Bytes(c.list.begin(), c.list.end()));
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"-o", out, "--files-from", c.fromStandardInput ? "-" : list});
        // The list is written anew for each case; for standard input it is fed in as the program's
        // input instead of being named.
        const ProgramResult run = RunConvert(arguments, c.fromStandardInput ? list : "/dev/null");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(FilesBelow(out), c.targets);
    }
    // The arguments come first, then the list.
    const std::string list = dir.Write("list", Bytes(utf8.begin(), utf8.end()));
    // Sources from the arguments and from the list are converted in the same run.
    const ProgramResult both = RunConvert({"-o", dir.File("both"), "--files-from", list, spaced});
    EXPECT_EQ(both.exitCode, 0) << both.err;
    EXPECT_EQ(FilesBelow(dir.File("both")), (std::set<std::string>{"with space.jpg", "ÿ€.jpg"}));
    // A list that cannot be read stops the run before it starts.
    const ProgramResult missing = RunConvert({"-o", dir.File("none"), "--files-from", dir.File("no list"), spaced});
    // An unreadable list gives exit 3 with the C library's reason, and no output folder is made.
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_EQ(missing.err, "ruvelt-convert: Cannot open file " + dir.File("no list") + ". (No such file or directory)\n");
    EXPECT_FALSE(fs::exists(dir.File("none")));
}

TEST(RuveltConvertArchives, ASecondUpdateRunWritesNothingAndALaterOneOnlyWhatChanged)
{
    TempDir dir;
    const Archive archive(dir.Path() / "archive");
    const std::string out = dir.File("out");
    const std::string source = (archive.root / "scans/1998/page 01.BMP").string();
    const std::string target = out + "/scans/1998/page 01.jpg";
    const std::vector<std::string> update = {"-r", "--update", "-o", out, archive.root.string()};

    // The first run converts every source, and each new target is expected to carry its source's
    // modification time.
    const ProgramResult first = RunConvert(update);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(TimesOf(target).modified, TimesOf(source).modified) << "a new target takes its source's time";
    // The inode, modification time and change time of every target, to show later which targets
    // were written.
    std::map<std::string, Times> before;
    for (const std::string& name : Archive::Targets())
        before[name] = TimesOf(out + "/" + name);

    const ProgramResult second = RunConvert(update);
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.err, "");
    // Equal Times, change time included, mean the second run neither rewrote nor touched any
    // target.
    for (const std::string& name : Archive::Targets())
        EXPECT_EQ(TimesOf(out + "/" + name), before[name]) << name;

    // A source changed later, a target gone, a target older than its source.
    SetModified(source, static_cast<time_t>(TimesOf(source).modified / 1000000000 + 100));
    fs::remove(out + "/top.jpg");
    // 1000 s after the epoch is older than any source here, so this target counts as stale even
    // though its source did not change.
    SetModified(out + "/scans/größe/ünïcode name.jpg", 1000);
    const ProgramResult third = RunConvert(update);
    EXPECT_EQ(third.exitCode, 0) << third.err;
    EXPECT_EQ(FilesBelow(out), Archive::Targets());
    std::set<std::string> rewritten;
    // top.jpg is left out because it was removed and made again, so its Times differ anyway; the
    // FilesBelow check above shows it is back.
    for (const std::string& name : Archive::Targets())
        if (name != "top.jpg" && !(TimesOf(out + "/" + name) == before[name]))
            rewritten.insert(name);
    // Only the two changed pairs are rewritten; the unchanged targets keep even their inode and
    // change time.
    EXPECT_EQ(rewritten, (std::set<std::string>{"scans/1998/page 01.jpg", "scans/größe/ünïcode name.jpg"}));
    EXPECT_EQ(TimesOf(target).modified, TimesOf(source).modified);

    // Without --update everything is converted again.
    const ProgramResult again = RunConvert({"-r", "-o", out, archive.root.string()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    // The change time moves on any write, whatever modification time the target is then given;
    // linked.jpg was untouched by every earlier run.
    EXPECT_NE(TimesOf(out + "/assets/linked.jpg").changed, before["assets/linked.jpg"].changed);
}

TEST(RuveltConvertArchives, ShardsAreDisjointAndTogetherAreTheWholeRun)
{
    REQUIRE_PYTHON();
    TempDir dir;
    const Archive archive(dir.Path() / "archive");
    // Two sources of one target, which shards judge alike.
    Put(archive.root, "scans/1998/page 01.bmp", PixelBmp());
    const std::string root = archive.root.string();

    // source -> "outcome|message" of a run, from its report.
    const auto outcomes = [&](const std::vector<std::string>& options, const std::string& report) {
        std::vector<std::string> arguments = {"-r", "-o", dir.File("whole"), "--report", report};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(root);
        const ProgramResult run = RunConvert(arguments);
        std::map<std::string, std::string> result;
        std::istringstream lines(ParsedReport(report));
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> fields;
            for (std::size_t at = 0, bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1)
                fields.push_back(line.substr(at, bar - at));
            result[fields.at(0)] = fields.at(2) + "|" + fields.at(3);
        }
        // The losing source fails with exit 1 in whichever run holds it, even in a shard without
        // the winner; every other run ends with 0.
        EXPECT_EQ(run.exitCode, result.contains(root + "/scans/1998/page 01.bmp") ? 1 : 0) << run.err;
        return result;
    };
    const std::map<std::string, std::string> whole = outcomes({}, dir.File("whole.jsonl"));
    // Six sources with targets plus the losing one: 7 entries.
    ASSERT_EQ(whole.size(), Archive::Targets().size() + 1);
    // With 8 shards for 7 sources, at least one shard is empty and must still end with 0 and an
    // empty report.
    for (unsigned count : {1u, 2u, 3u, 8u}) {
        std::map<std::string, std::string> united;
        std::size_t sum = 0;
        for (unsigned index = 1; index <= count; ++index) {
            const std::string shard = std::to_string(index) + "/" + std::to_string(count);
            const std::map<std::string, std::string> part = outcomes({"--shard", shard}, dir.File("part.jsonl"));
            sum += part.size();
            united.insert(part.begin(), part.end());
        }
        // The sizes add up to the whole and the union equals it, so no source is in two shards and
        // none is missed. The maps also carry outcome and message, so each source is judged in its
        // shard as in the whole run.
        EXPECT_EQ(sum, whole.size()) << count << " shards: each source in one only";
        EXPECT_EQ(united, whole) << count << " shards";
    }
}

TEST(RuveltConvertArchives, ShardsRunThroughGnuParallelConvertTheWholeArchive)
{
    if (!fs::exists("/usr/bin/parallel"))
        GTEST_SKIP() << "GNU parallel (package parallel) is missing";
    TempDir dir;
    const Archive archive(dir.Path() / "archive");
    const std::string out = dir.File("out");
    // parallel substitutes 1 to 4 for {}, running four shards two at a time, each with one worker
    // and its own report file.
    const ProgramResult run =
        RunProgram({"/usr/bin/parallel", "--will-cite", "-j", "2", kProgram, "-r", "-j", "1", "--shard", "{}/4",
                    "--report", dir.File("part{}.jsonl"), "-o", out, archive.root.string(), ":::", "1", "2", "3", "4"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FilesBelow(out), Archive::Targets());
    std::size_t reported = 0;
    std::vector<std::string> check = {"--check-reports"};
    for (const char* k : {"1", "2", "3", "4"}) {
        check.push_back(dir.File(std::string("part") + k + ".jsonl"));
        // Each report holds the run's first and last lines besides one line per source.
        reported += Lines(Contents(check.back())) - 2; // less the lines of the run
    }
    // Without the extra clashing source, the four reports together hold one source line per
    // target.
    EXPECT_EQ(reported, Archive::Targets().size());
    const ProgramResult checked = RunConvert(check);
    EXPECT_EQ(checked.exitCode, 0) << checked.err;
    // The summary is expected to count all four reports and every source as converted.
    EXPECT_EQ(checked.out, "4 reports, " + std::to_string(reported) + " sources: " + std::to_string(reported) +
                               " converted, 0 skipped, 0 failed\n");
}

TEST(RuveltConvertArchives, PipesGiveTheBytesAndFailuresOfFiles)
{
    TempDir dir;
    const struct {
        const char* name;
        Bytes source;
    } cases[] = {
        {"a bitmap", PixelBmp()},
        {"a bitmap cut short", Bytes(PixelBmp().begin(), PixelBmp().begin() + 40)},
        {"nothing", {}},
        {"too wide for JPEG", Bmp24(65501, 1, Pixel)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir.Write("in.bmp", c.source);
        // Removed so that a failing run's absent output is not mistaken for a file left by an
        // earlier case.
        fs::remove(dir.File("file.jpg"));
        // The file-to-file run of each source is the reference that every pipe form must match in
        // exit code, written bytes and standard error.
        const ProgramResult files = RunConvert({"-q", "80", source, dir.File("file.jpg")});
        const std::string fileBytes = Contents(dir.File("file.jpg"));
        // Standard input to standard output, a file to standard output, and standard input to a
        // file; the source is always fed as input, unused where a file is named.
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"-q", "80", "-", "-"}, {"-q", "80", source, "-"}, {"-q", "80", "-", dir.File("pipe.jpg")}}) {
            fs::remove(dir.File("pipe.jpg"));
            const ProgramResult pipe = RunConvert(arguments, source);
            const bool toFile = arguments.back() != "-";
            EXPECT_EQ(pipe.exitCode, files.exitCode) << testing::PrintToString(arguments);
            // A failed conversion to standard output must write nothing, just as the file run
            // leaves no file.
            const std::string written = toFile ? Contents(dir.File("pipe.jpg")) : pipe.out;
            EXPECT_EQ(written, fileBytes) << testing::PrintToString(arguments);
            // A file's name is in "Cannot open file"; no such failure comes from a pipe.
            EXPECT_EQ(pipe.err, files.err) << testing::PrintToString(arguments);
        }
    }
    // /dev/full fails every write with "No space left on device"; the shell gets the program as $0
    // and the bitmap as $1.
    const ProgramResult noRoom = RunProgram({"/bin/sh", "-c", "\"$0\" - - < \"$1\" > /dev/full", kProgram, dir.Write("in.bmp", PixelBmp())});
    // A failed write to the output stops the run with 3.
    EXPECT_EQ(noRoom.exitCode, 3);
    EXPECT_EQ(noRoom.err, "ruvelt-convert: Stream write error. (No space left on device)\n");
}

TEST(RuveltConvertArchives, TheReportHasOneJsonLinePerSourceThatMatchesTheFiles)
{
    REQUIRE_PYTHON();
    TempDir dir;
    const std::string out = dir.File("out");
    const std::string good = Put(dir.Path(), "in/good \"quoted\".bmp", PixelBmp());
    // The \xff byte makes the name invalid UTF-8, and the report must still carry it.
    const std::string other = Put(dir.Path(), "in/\xff raw byte.bmp", OtherBmp()); // not UTF-8
    const std::string bad = Put(dir.Path(), "in/bad.bmp", {'B', 'M', 1, 2});
    const std::string wide = Put(dir.Path(), "in/wide.bmp", Bmp24(65501, 1, Pixel));
    // A first run makes the good one up to date.
    ASSERT_EQ(RunConvert({"-u", "-o", out, good}).exitCode, 0);
    const std::string report = dir.File("report.jsonl");
    const ProgramResult run = RunConvert({"-u", "-j", "2", "--report", report, "-o", out, good, other, bad, wide});
    EXPECT_EQ(run.exitCode, 1);

    std::istringstream lines(ParsedReport(report));
    std::map<std::string, std::string> parsed;
    for (std::string line; std::getline(lines, line);)
        parsed[line.substr(0, line.find('|'))] = line;
    const auto size = [](const std::string& file) { return std::to_string(fs::file_size(file)); };
    const std::string otherShown = dir.File("in/\xef\xbf\xbd raw byte.bmp"); // the byte as U+FFFD after fsencode's round trip
    const std::string cutShort = "Stream read error. (file of 4 bytes, shorter than the 14-byte file header)";
    // Keys are the sources as the parsed report shows them. For the converted one, bytes read is
    // the source's size and bytes written is the size of the target on disk, which keeps the raw
    // byte in its name.
    const std::map<std::string, std::string> expected = {
        {good, good + "|" + out + "/good \"quoted\".jpg|skipped||0|0|True"},
        {otherShown, otherShown + "|" + out + "/\xef\xbf\xbd raw byte.jpg|converted||" + size(other) + "|" +
                         size(out + "/\xff raw byte.jpg") + "|True"},
        {bad, bad + "|" + out + "/bad.jpg|failed|" + cutShort + "|0|0|True"},
        {wide, wide + "|" + out + "/wide.jpg|failed|JPEG error #41. (Maximum supported image dimension is 65500 pixels)|0|0|True"},
    };
    EXPECT_EQ(parsed, expected);
    // Each failure is on standard error too, with the same message.
    EXPECT_NE(run.err.find("ruvelt-convert: " + bad + ": " + cutShort + "\n"), std::string::npos) << run.err;
    // Only the two failures reach standard error; the skipped and the converted sources print
    // nothing.
    EXPECT_EQ(Lines(run.err), 2u) << run.err;

    // To standard output, between the lines of the run; into a folder made
    // for it; and a report that cannot be made stops the run.
    const ProgramResult toOutput = RunConvert({"--report", "-", "-o", out, good});
    EXPECT_EQ(toOutput.exitCode, 0);
    // Three lines: the run's first line, the one source, and the last line.
    EXPECT_TRUE(toOutput.out.starts_with("{\"run\":")) << toOutput.out;
    EXPECT_EQ(Lines(toOutput.out), 3u);
    // Missing folders on the report's path are made.
    const ProgramResult madeFolder = RunConvert({"--report", dir.File("made/for it/r.jsonl"), "-o", out, good});
    EXPECT_EQ(madeFolder.exitCode, 0) << madeFolder.err;
    EXPECT_EQ(Lines(Contents(dir.File("made/for it/r.jsonl"))), 3u);
    const std::string file = dir.Write("file", {});
    // The report's folder would be a regular file, so the report cannot be made; the run stops
    // with 3 before making its output folder.
    const ProgramResult noReport = RunConvert({"--report", file + "/r.jsonl", "-o", dir.File("unmade"), good});
    EXPECT_EQ(noReport.exitCode, 3);
    EXPECT_EQ(noReport.err, "ruvelt-convert: Cannot create file " + file + "/r.jsonl. (Not a directory)\n");
    EXPECT_FALSE(fs::exists(dir.File("unmade")));
}

TEST(RuveltConvertArchives, ARunOnATerminalEndsWithItsSummary)
{
    TempDir dir;
    const std::string out = dir.File("out");
    const std::string one = Put(dir.Path(), "one.bmp", PixelBmp());
    const std::string bad = Put(dir.Path(), "bad.bmp", {'B', 'M'});
    // Makes one.bmp current, so the run below skips it.
    ASSERT_EQ(RunConvert({"-u", "-o", out, one}).exitCode, 0);
    const std::string two = Put(dir.Path(), "two.bmp", OtherBmp());
    // The list holds two.bmp without a final new line.
    const std::string list = dir.Write("list", Bytes(two.begin(), two.end()));
    // From standard input the number of sources is not known beforehand.
    const ProgramResult run = RunProgramWithTerminalStderr({"/bin/sh", "-c", "exec \"$@\" < \"$0\"", list, kProgram,
                                                            "-u", "-j", "1", "-o", out, one, bad, "--files-from", "-"});
    EXPECT_EQ(run.exitCode, 1);
    // No count of all, so no share and no time left; the one converted
    // file's bytes are read, and the skipped and failed ones' are not.
    const std::string read = std::to_string(fs::file_size(two));
    // Under 1000 bytes the count stays in plain B, which the pattern below spells as the exact
    // number.
    ASSERT_LT(fs::file_size(two), 1000u);
    // The progress line is drawn over itself: a carriage return, the counts, and \033[K to erase
    // what an earlier, longer line left.
    EXPECT_TRUE(run.err.starts_with("\r0 files, 0 B read, 0 B written\033[K")) << run.err;
    // A failure first clears the progress line and ends with \r\n, so the next progress line
    // starts below it.
    EXPECT_NE(run.err.find("\r\033[Kruvelt-convert: " + bad + ": Stream read error. (file of 2 bytes, shorter than the 14-byte file header)\r\n"), std::string::npos) << run.err;
    // The last progress line counts all three sources. The summary follows with time and rates,
    // which vary and are matched only by their form.
    const std::regex ending("\r3 files, " + read + " B read, [0-9]+ B written\033\\[K\r\n"
                            "1 converted, 1 skipped, 1 failed in [0-9.]+ m?s \\([0-9.]+ files/s, [0-9.]+ [kM]?B/s\\)\r\n$");
    EXPECT_TRUE(std::regex_search(run.err, ending)) << run.err;
}

namespace {

// The threads a batch starts, as strace sees them, with the program held to
// the given processors (taskset's list form).
int ThreadsStarted(const TempDir& dir, const std::string& processors, std::vector<std::string> arguments)
{
    const std::string log = dir.File("threads.log");
    // taskset holds the program, and strace with it, to the processors listed, such as "0,1".
    std::vector<std::string> argv = {"/usr/bin/taskset", "-c", processors, "/usr/bin/strace", "-f", "-qq", "-o", log,
                                     "-e", "trace=clone,clone3"};
    // LeakSanitizer cannot work under a tracer.
    if (kAddressSanitizer)
        argv.insert(argv.end(), {"-E", "ASAN_OPTIONS=detect_leaks=0"});
    argv.push_back(kProgram);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const ProgramResult run = RunProgram(argv);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::ifstream lines(log);
    int threads = 0;
    // Each clone with CLONE_THREAD starts a thread of the program; -f follows into children, whose
    // clones carry no such flag.
    for (std::string line; std::getline(lines, line);)
        threads += line.find("CLONE_THREAD") != std::string::npos;
    fs::remove(log);
    return threads;
}

} // namespace

// A batch held to fewer processors than the machine has (taskset, a Slurm
// task) starts only as many workers as it can run at once, by default.
TEST(RuveltConvertArchives, ByDefaultABatchHasAWorkerForEachProcessorItMayRunOn)
{
    // strace may be present but not allowed to trace, so a trial run on /bin/true decides.
    if (!fs::exists("/usr/bin/taskset") || !fs::exists("/usr/bin/strace") ||
        RunProgram({"/usr/bin/strace", "-qq", "-o", "/dev/null", "/bin/true"}).exitCode != 0)
        GTEST_SKIP() << "needs taskset and strace, allowed to trace";
    TempDir dir;
    std::vector<std::string> sources;
    for (int i = 0; i < 4; ++i)
        sources.push_back(Put(dir.Path(), "in/" + std::to_string(i) + ".bmp", PixelBmp()));
    const auto batch = [&](std::vector<std::string> options) {
        options.insert(options.end(), {"-o", dir.File("out")});
        options.insert(options.end(), sources.begin(), sources.end());
        return options;
    };
    // Held to one processor, the default starts as many threads as one worker does.
    EXPECT_EQ(ThreadsStarted(dir, "0", batch({})), ThreadsStarted(dir, "0", batch({"-j", "1"})));
    // taskset cannot hold the program to processors 0 and 1 on a machine with only one.
    if (std::thread::hardware_concurrency() >= 2) {
        EXPECT_EQ(ThreadsStarted(dir, "0,1", batch({})), ThreadsStarted(dir, "0,1", batch({"-j", "2"})));
        // -j 2 starts exactly one thread more than -j 1, so the counts measure workers, and the
        // default on two processors means two workers.
        EXPECT_EQ(ThreadsStarted(dir, "0,1", batch({"-j", "2"})), ThreadsStarted(dir, "0", batch({"-j", "1"})) + 1);
    }
}
