// --check-reports over the reports of real runs: a whole job passes, and
// each way the shards of a job can go wrong is named.

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace ruvelt::test;
namespace fs = std::filesystem;

namespace {

// Path of the converter under test; every run below goes through it, and the report and error
// texts expect its name as their prefix.
const std::string kProgram = std::string(RUVELT_BIN_DIR) + "/ruvelt-convert";

// The arguments arrive by value, so putting the program in front as the first argument leaves the
// caller's vector untouched; each run passes "/dev/null" as RunProgram's second argument.
ProgramResult RunConvert(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), kProgram);
    return RunProgram(arguments, "/dev/null");
}

// A colour that changes with x and y, so the converted pictures are not flat; the uint8 casts
// wrap, so on the 60 x 40 bitmaps x = 13 gives 260, which becomes 4.
Rgb Pixel(int x, int y)
{
    return {static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y * 30), static_cast<std::uint8_t>(x + y)};
}

// Reads the whole file as raw bytes; a file that cannot be opened reads as an empty string rather
// than failing.
std::string Contents(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates the file and writes the text in its place; the tests use this to cut off, splice or
// rewrite reports.
void Replace(const std::string& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Splits on '\n': a last line without a newline is still kept, and a trailing newline adds no
// empty line, so "a\nb\n" and "a\nb" both give two lines.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Ends every line with '\n', so Joined(LinesOf(t)) == t whenever t ends with a newline, as
// complete reports do.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// An archive of a few bitmaps (one broken) in folders with awkward names,
// and the shards of a job over it, each run with its report.
class Job {
public:
    // Lays out eight sources: seven copies of one 5 x 4 bitmap under mixed-case extensions,
    // spaces, non-ASCII letters, quotes and '$', and one broken file; every summary below expects
    // "8 sources: 7 converted, 0 skipped, 1 failed".
    explicit Job(const TempDir& dir) : dir_(dir), scans_(dir.File("scans")), out_(dir.File("out"))
    {
        const Bytes bitmap = Bmp24(5, 4, Pixel);
        for (const char* name : {"a.bmp", "B.BMP", "with space/c.dib", "with space/D.DIB", "ünï 'q' $x/e.bmp",
                                 "ünï 'q' $x/f g.bmp", "z/h.bmp"})
            Put(name, bitmap);
        // Only three bytes of a header, so whichever shard holds this source reports it failed.
        Put("z/broken.bmp", {'B', 'M', 0});
    }

    // Makes the parent folders first; putting a name that exists replaces its bytes, which the
    // tests use to change the tree or a size between shards.
    void Put(const std::string& name, const Bytes& bytes) const
    {
        fs::create_directories(fs::path(scans_ / fs::path(name)).parent_path());
        WriteFileBytes((fs::path(scans_) / name).string(), bytes);
    }

    // The report of shard K/N.
    std::string Shard(unsigned k, unsigned n, const std::string& report, std::vector<std::string> options = {})
    {
        // The scans folder goes last, after any extra options, so the options of a case sit among
        // the job's own flags.
        std::vector<std::string> arguments = {"-r", "--shard", std::to_string(k) + "/" + std::to_string(n), "--report",
                                              dir_.File(report), "-o", out_};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(scans_.string());
        const ProgramResult run = RunConvert(arguments);
        // 0 or 1 is accepted because the run that meets broken.bmp fails it and exits 1; the usage
        // errors tested below exit 2.
        EXPECT_LE(run.exitCode, 1) << run.err;
        // Returns the report's full path even if the run failed, so a case can pass it on to the
        // check.
        return dir_.File(report);
    }

    // Runs shards 1..n into part1.jsonl..partN.jsonl in order, so reports[k - 1] is shard k's
    // report.
    std::vector<std::string> Whole(unsigned n)
    {
        std::vector<std::string> reports;
        for (unsigned k = 1; k <= n; ++k)
            reports.push_back(Shard(k, n, "part" + std::to_string(k) + ".jsonl"));
        return reports;
    }

private:
    // Held by reference: a Job must not outlive the TempDir it was made from.
    const TempDir& dir_;
    const fs::path scans_;
    const std::string out_;
};

// Only report paths follow --check-reports; the last test shows that no report, or any other
// option, ends in exit 2.
ProgramResult Check(const std::vector<std::string>& reports)
{
    std::vector<std::string> arguments = {"--check-reports"};
    arguments.insert(arguments.end(), reports.begin(), reports.end());
    return RunConvert(arguments);
}

} // namespace

TEST(ReportCheck, AWholeJobPassesWithItsSummary)
{
    TempDir dir;
    Job job(dir);
    // The summary is the same for 1, 3 and 8 shards, because the check adds up the sources over
    // all the reports whatever their number; only "report" versus "reports" follows n.
    for (unsigned n : {1u, 3u, 8u}) {
        SCOPED_TRACE(n);
        const ProgramResult check = Check(job.Whole(n));
        EXPECT_EQ(check.exitCode, 0) << check.err;
        EXPECT_EQ(check.err, "");
        EXPECT_EQ(check.out, std::to_string(n) + (n == 1 ? " report" : " reports") +
                                 ", 8 sources: 7 converted, 0 skipped, 1 failed\n");
    }
}

// --append-report: a task's rerun after its run was cut off adds to the
// report; each source's last line is its outcome.
TEST(ReportCheck, ARerunAddedToACutOffReportCompletesTheJobByEachSourcesLastLine)
{
    TempDir dir;
    Job job(dir);
    std::vector<std::string> reports = job.Whole(2);
    const std::vector<std::string> lines = LinesOf(Contents(reports[1]));
    // Cut after its first source: no end line, three sources missing.
    Replace(reports[1], Joined({lines.begin(), lines.begin() + 2}));
    const ProgramResult cut = Check(reports);
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_NE(cut.err.find("part2.jsonl: the run did not finish"), std::string::npos) << cut.err;

    // Shard 2/2 runs again and names its own report in --append-report, so the new run's lines
    // land after the two lines that survived the cut.
    job.Shard(2, 2, "part2.jsonl", {"--append-report", dir.File("part2.jsonl")});
    const std::vector<std::string> appended = LinesOf(Contents(reports[1]));
    // 2 + lines.size(): the cut-off run's run line and first source line, then all the lines of
    // the complete rerun, end line included.
    EXPECT_EQ(appended.size(), 2 + lines.size()) << "the cut-off run's two lines, then the whole rerun";
    EXPECT_EQ(std::vector<std::string>(appended.begin(), appended.begin() + 2),
              std::vector<std::string>(lines.begin(), lines.begin() + 2));
    const ProgramResult check = Check(reports);
    EXPECT_EQ(check.exitCode, 0) << check.err;
    // The source that both runs converted counts once.
    EXPECT_EQ(check.out, "2 reports, 8 sources: 7 converted, 0 skipped, 1 failed\n");
}

TEST(ReportCheck, TheFingerprintIsTheSha256OfAllTheShardsSourcesInOrder)
{
    TempDir dir;
    Job job(dir);
    // Three shards, so the source indexes must be put together from all three reports to rebuild
    // the list.
    const std::vector<std::string> reports = job.Whole(3);
    // The names by their place in the list, from all three reports.
    std::map<int, std::string> byIndex;
    std::set<std::string> fingerprints;
    // A source line starts with the source's name and ends with its index in the whole list.
    const std::regex source(R"re(^\{"source":"([^"]*)".*"index":([0-9]+)\}$)re");
    // Both the run line and the end line carry the source count and the fingerprint.
    const std::regex summary(R"re("sources":8,"fingerprint":"sha256:([0-9a-f]{64})")re");
    for (const std::string& report : reports) {
        const std::vector<std::string> lines = LinesOf(Contents(report));
        ASSERT_GE(lines.size(), 2u);
        // The front and back lines of all three reports go into one set, so a set of size 1 means
        // all six lines agree on the fingerprint.
        for (const std::string& line : {lines.front(), lines.back()}) {
            std::smatch found;
            ASSERT_TRUE(std::regex_search(line, found, summary)) << line;
            fingerprints.insert(found[1]);
        }
        // Skips the first and last lines; each line between must be a source line.
        for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
            std::smatch found;
            ASSERT_TRUE(std::regex_match(lines[i], found, source)) << lines[i];
            byIndex[std::stoi(found[2])] = found[1];
        }
    }
    // Eight distinct indexes from three reports: the shards cover the whole list between them.
    ASSERT_EQ(byIndex.size(), 8u);
    ASSERT_EQ(fingerprints.size(), 1u);
    // The map keeps the names in index order, each ended by a NUL byte, so two names "x" and "y"
    // give the bytes x \0 y \0; the hash of that list must be the fingerprint.
    std::string list;
    for (const auto& [index, name] : byIndex)
        list += name + '\0';
    const std::string listFile = dir.Write("list", Bytes(list.begin(), list.end()));
    const ProgramResult sum = RunProgram({"/usr/bin/sha256sum", listFile});
    // sha256sum's output starts with the 64 hex digits of the digest.
    EXPECT_EQ(sum.out.substr(0, 64), *fingerprints.begin());
    // The run line says what changes the work, and which part this is.
    EXPECT_NE(Contents(reports[1]).find("\"quality\":\"100\",\"output_dir\":\"" + dir.File("out") +
                                        "\",\"recursive\":true,\"update\":false,\"no_clobber\":false,\"strict\":false,\"keep_metadata\":false,\"by_size\":false,\"base\":null},\"shard\":\"2/3\""),
              std::string::npos)
        << Contents(reports[1]);
}

TEST(ReportCheck, EachFaultOfAJobIsNamedOnALineOfItsOwn)
{
    // Each case builds its reports in a fresh TempDir and Job, and lists stderr patterns of which
    // each must match some line of the check; other lines may appear too.
    const struct {
        const char* fault;
        // Makes the reports of the job; returns them.
        std::function<std::vector<std::string>(Job&, const TempDir&)> reports;
        std::vector<std::string> lines; // patterns, each matching a line of the check
    } cases[] = {
        {"a shard missing",
         [](Job& job, const TempDir&) {
             // Drops shard 2/3's report; the patterns name the shard and two of its sources.
             std::vector<std::string> reports = job.Whole(3);
             reports.erase(reports.begin() + 1);
             return reports;
         },
         {"^ruvelt-convert: shard 2/3 is in no report$", "^ruvelt-convert: source 1 of 8 \\(shard 2/3\\) is in no report$",
          "^ruvelt-convert: source 4 of 8 \\(shard 2/3\\) is in no report$"}},
        {"a shard run twice, as a retried task beside a slow one",
         [](Job& job, const TempDir&) {
             // Shard 1/2 runs a second time into its own report, so its sources, B.BMP among them,
             // appear in two reports, as they would with a retried task beside a slow one.
             std::vector<std::string> reports = job.Whole(2);
             reports.push_back(job.Shard(1, 2, "part1-again.jsonl"));
             return reports;
         },
         {"^ruvelt-convert: shard 1/2 is in more than one report: .*/part1.jsonl, .*/part1-again.jsonl$",
          "^ruvelt-convert: .*/scans/B.BMP is in more than one report: .*/part1.jsonl, .*/part1-again.jsonl$"}},
        {"shards that saw different trees",
         [](Job& job, const TempDir&) {
             // Shard 1 runs before a bitmap is added and shards 2 and 3 after it, so shard 1 lists
             // 8 sources and the others 9, with different fingerprints.
             std::vector<std::string> reports = {job.Shard(1, 3, "part1.jsonl")};
             job.Put("with space/added.bmp", Bmp24(2, 2, Pixel));
             reports.push_back(job.Shard(2, 3, "part2.jsonl"));
             reports.push_back(job.Shard(3, 3, "part3.jsonl"));
             return reports;
         },
         {"^ruvelt-convert: .*/part1.jsonl: shard 1/3 saw 8 sources \\(sha256:[0-9a-f]{64}\\), not the 9 sources "
          "\\(sha256:[0-9a-f]{64}\\) of shard 2/3 in .*/part2.jsonl$"}},
        {"a shard with other options",
         [](Job& job, const TempDir&) {
             // Only shard 2 is given -q 50; shard 1 keeps quality 100, as its run line records.
             return std::vector<std::string>{job.Shard(1, 2, "part1.jsonl"), job.Shard(2, 2, "part2.jsonl", {"-q", "50"})};
         },
         {"^ruvelt-convert: .*/part2.jsonl: other options than .*/part1.jsonl's: \\{.*\"quality\":\"50\".*\\}, not "
          "\\{.*\"quality\":\"100\".*\\}$"}},
        {"a run cut off mid-line",
         [](Job& job, const TempDir&) {
             // Shard 2's report is cut off in its third line.
             std::vector<std::string> reports = job.Whole(2);
             const std::string text = Contents(reports[1]);
             Replace(reports[1], text.substr(0, text.find('\n', text.find('\n') + 1) + 20));
             return reports;
         },
         {"^ruvelt-convert: .*/part2.jsonl:3: not a line of a report$", "^ruvelt-convert: .*/part2.jsonl: the run did not finish$",
          "^ruvelt-convert: source [0-9]*[13579] of 8 \\(shard 2/2\\) is in no report$"}},
        {"another shard's run added to a report",
         [](Job& job, const TempDir&) {
             std::vector<std::string> reports = job.Whole(2);
             // Part 2's whole run follows part 1's in the same file, so the second run line
             // belongs to another shard, and part 2's sources are now in both reports.
             Replace(reports[0], Contents(reports[0]) + Contents(reports[1]));
             return reports;
         },
         {"^ruvelt-convert: .*/part1.jsonl:[0-9]+: a run of another shard, other options or other sources than the "
          "report's first$",
          "^ruvelt-convert: .*/scans/.* is in more than one report: .*/part1.jsonl, .*/part2.jsonl$"}},
        {"a source written twice by one run",
         [](Job& job, const TempDir&) {
             std::vector<std::string> reports = job.Whole(2);
             std::vector<std::string> lines = LinesOf(Contents(reports[0]));
             // The first source line is repeated right after itself, so one report names that
             // source twice; the message then lists part1.jsonl on both sides.
             lines.insert(lines.begin() + 2, lines[1]);
             Replace(reports[0], Joined(lines));
             return reports;
         },
         {"^ruvelt-convert: .*/scans/.* is in more than one report: .*/part1.jsonl, .*/part1.jsonl$"}},
        {"a rerun added to a report that did not finish it",
         [](Job& job, const TempDir& dir) {
             std::vector<std::string> reports = job.Whole(2);
             const std::vector<std::string> lines = LinesOf(Contents(reports[1]));
             // Cuts part 2 after its first source, as in the rerun test above.
             Replace(reports[1], Joined({lines.begin(), lines.begin() + 2}));
             job.Shard(2, 2, "rerun.jsonl", {"--append-report", dir.File("part2.jsonl"), "--strict"});
             return reports;
         },
         {"^ruvelt-convert: .*/part2.jsonl:3: a run of another shard, other options or other sources than the "
          "report's first$"}},
        {"a source's line in the report of another shard",
         [](Job& job, const TempDir&) {
             std::vector<std::string> reports = job.Whole(2);
             std::vector<std::string> first = LinesOf(Contents(reports[0])), second = LinesOf(Contents(reports[1]));
             second.insert(second.begin() + 1, first[1]);
             first.erase(first.begin() + 1);
             Replace(reports[0], Joined(first));
             Replace(reports[1], Joined(second));
             return reports;
         },
         {"^ruvelt-convert: .*/part2.jsonl:2: .*/scans/.* is source [0-9]*[02468], which is not of shard 2/2$",
          "^ruvelt-convert: source [0-9]*[02468] of 8 \\(shard 1/2\\) is in no report$"}},
        {"a list that changed while the run went through it",
         [](Job& job, const TempDir&) {
             std::vector<std::string> reports = job.Whole(2);
             std::vector<std::string> lines = LinesOf(Contents(reports[1]));
             // The end line now claims other sources than those listed on the run line, which the
             // check reports as a list that changed during the run.
             lines.back() = "{\"end\":{\"sources\":9,\"fingerprint\":\"sha256:" + std::string(64, '0') + "\"}}";
             Replace(reports[1], Joined(lines));
             return reports;
         },
         {"^ruvelt-convert: .*/part2.jsonl: the sources changed during the run \\(8 sources \\(sha256:[0-9a-f]{64}\\) "
          "listed at its start, 9 sources \\(sha256:0{64}\\) walked\\)$"}},
        {"a report that is not there, a folder, and a file that is no report",
         [](Job& job, const TempDir& dir) {
             // One valid report, then a missing file, a file whose only line is "{}", and a
             // folder; the check must name each problem even though one report is good.
             std::vector<std::string> reports = job.Whole(1);
             reports.push_back(dir.File("none.jsonl"));
             reports.push_back(dir.Write("other.jsonl", {'{', '}', '\n'}));
             fs::create_directory(dir.File("folder.jsonl"));
             reports.push_back(dir.File("folder.jsonl"));
             return reports;
         },
         {"^ruvelt-convert: Cannot open file .*/none.jsonl. \\(No such file or directory\\)$",
          "^ruvelt-convert: Cannot open file .*/folder.jsonl. \\(Is a directory\\)$",
          "^ruvelt-convert: .*/other.jsonl: does not begin with the line of a run$"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        TempDir dir;
        Job job(dir);
        const ProgramResult check = Check(c.reports(job, dir));
        // Every fault fails the check with exit 1 and nothing on standard output; the summary is
        // printed only when the job passes.
        EXPECT_EQ(check.exitCode, 1);
        EXPECT_EQ(check.out, "");
        const std::vector<std::string> lines = LinesOf(check.err);
        for (const std::string& pattern : c.lines)
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                    [&pattern](const std::string& line) { return std::regex_search(line, std::regex(pattern)); }))
                << pattern << "\n" << check.err;
    }
}

// The sources of a report with their sizes as read, by their place in the list.
std::map<int, std::pair<std::string, std::uint64_t>> SourcesOf(const std::string& report)
{
    // The sizes are read from the disk when this is called, not taken from the report, so the
    // sources must still exist then.
    std::map<int, std::pair<std::string, std::uint64_t>> sources;
    const std::regex line(R"re(^\{"source":"([^"]*)".*"index":([0-9]+)\}$)re");
    for (const std::string& text : LinesOf(Contents(report))) {
        std::smatch found;
        // Lines that do not match the pattern, such as the run and end lines, are skipped.
        if (std::regex_match(text, found, line))
            sources[std::stoi(found[2])] = {found[1], fs::file_size(std::string(found[1]))};
    }
    return sources;
}

TEST(ShardsBySize, HoldAboutEqualBytesEachAsRunsOfTheListAndTogetherTheWholeJob)
{
    TempDir dir;
    Job job(dir);
    // A few large bitmaps among the small ones, which shards by count would
    // deal out unevenly.
    for (const char* name : {"big/1.bmp", "big/2.bmp", "big/3.bmp", "w/x.bmp"})
        job.Put(name, Bmp24(60, 40, Pixel));
    // With 12 sources of two sizes, 2, 3 and 5 shards all make splits whose byte totals can be
    // compared.
    for (unsigned n : {2u, 3u, 5u}) {
        SCOPED_TRACE(n);
        std::vector<std::string> reports;
        std::uint64_t total = 0, largest = 0;
        std::vector<std::uint64_t> bytes;
        // The next index expected; since it carries over from shard to shard, each shard must hold
        // one unbroken run of the list, starting where the previous shard stopped.
        int next = 0;
        for (unsigned k = 1; k <= n; ++k) {
            reports.push_back(job.Shard(k, n, "size" + std::to_string(k) + ".jsonl", {"--by-size"}));
            std::uint64_t part = 0;
            for (const auto& [index, source] : SourcesOf(reports.back())) {
                EXPECT_EQ(index, next++) << "each part a run of the list, in order";
                part += source.second;
                // The largest single source bounds how far any shard may stray from an even share.
                largest = std::max(largest, source.second);
            }
            bytes.push_back(part);
            total += part;
        }
        // 8 sources from the Job plus the 4 added above.
        EXPECT_EQ(next, 12);
        for (std::uint64_t part : bytes)
            EXPECT_LE(part, total / n + largest) << testing::PrintToString(bytes);
        const ProgramResult check = Check(reports);
        EXPECT_EQ(check.exitCode, 0) << check.err;
        // Another run of the same shard takes the same sources.
        EXPECT_EQ(SourcesOf(job.Shard(2, n, "again.jsonl", {"--by-size"})), SourcesOf(reports[1]));
    }
}

TEST(ShardsBySize, ASizeThatChangedBetweenTheShardsIsCaught)
{
    TempDir dir;
    Job job(dir);
    // Shard 1 runs before a.bmp is replaced with a larger bitmap; shard 2 runs after.
    std::vector<std::string> reports = {job.Shard(1, 2, "part1.jsonl", {"--by-size"})};
    job.Put("a.bmp", Bmp24(30, 30, Pixel)); // the same names, one of another size
    reports.push_back(job.Shard(2, 2, "part2.jsonl", {"--by-size"}));
    // The count stays 8, but the check must still fail on the fingerprints, because a size
    // changed.
    const ProgramResult check = Check(reports);
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_TRUE(std::regex_search(check.err, std::regex("part2.jsonl: shard 2/2 saw 8 sources \\(sha256:[0-9a-f]{64}\\), "
                                                        "not the 8 sources \\(sha256:[0-9a-f]{64}\\) of shard 1/2")))
        << check.err;
    // It cannot read a list from standard input twice.
    const ProgramResult piped = RunConvert({"--shard", "1/2", "--by-size", "--files-from", "-", "-o", dir.File("o")});
    EXPECT_EQ(piped.exitCode, 2);
    EXPECT_TRUE(piped.err.starts_with("ruvelt-convert: --by-size reads the list twice: a file, not standard input\n"))
        << piped.err;
}

// The files below root with their bytes.
std::map<std::string, std::string> Tree(const fs::path& root)
{
    // Paths relative to root, mapped to the files' bytes, so two trees compare by names and
    // contents at once.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = Contents(entry.path().string());
    return files;
}

TEST(BaseFolder, HandMadeListsOfPartsKeepTheTreeBelowTheBaseAsAWalkDoes)
{
    TempDir dir;
    Job job(dir);
    // The reference output: a recursive walk of the whole archive into "walked".
    ASSERT_LE(RunConvert({"-r", "-o", dir.File("walked"), dir.File("scans")}).exitCode, 1);
    // Two lists that split the archive by hand, named in different ways.
    std::string first, second;
    // i picks a list by parity and a spelling by i % 3: i = 0 goes to the second list as
    // "./scans/../scans/<path>", i = 1 to the first as an absolute path, and i = 3 to the first in
    // the dotted form.
    int i = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.Path() / "scans"))
        if (entry.is_regular_file()) {
            const std::string relative = fs::relative(entry.path(), dir.Path() / "scans").string();
            (i % 2 ? first : second) += (i % 3 ? entry.path().string() : "./scans/../scans/" + relative) + "\n";
            ++i;
        }
    for (const std::string& list : {first, second}) {
        const std::string file = dir.Write("list", Bytes(list.begin(), list.end()));
        // In sh -c, $0 is the program, $1 the temp folder and $2 the list; the cd makes "scans",
        // the dotted names and "listed" resolve inside the temp folder. Both lists write into the
        // same "listed" folder.
        const ProgramResult run = RunProgram({"/bin/sh", "-c", "cd \"$1\" && \"$0\" --base scans --files-from \"$2\" -o listed",
                                              kProgram, dir.Path().string(), file});
        EXPECT_LE(run.exitCode, 1) << run.err;
    }
    // Together the two hand-made lists must rebuild exactly the walked tree, with the same names
    // and bytes.
    EXPECT_EQ(Tree(dir.Path() / "listed"), Tree(dir.Path() / "walked"));

    // A folder walked below the base keeps its own place; a source elsewhere fails.
    const ProgramResult run = RunConvert({"--base", dir.File("scans"), "-r", "-o", dir.File("parts"),
                                          dir.File("scans/with space"), dir.File("other.bmp"), "--report", dir.File("r.jsonl")});
    // other.bmp lies outside the --base folder and is never created, so this run fails with exit 1
    // while the folder below the base still converts.
    EXPECT_EQ(run.exitCode, 1);
    // c.dib keeps its place below the base: "with space/c.dib" becomes "parts/with space/c.jpg".
    EXPECT_TRUE(fs::exists(dir.File("parts/with space/c.jpg")));
    EXPECT_NE(run.err.find("ruvelt-convert: " + dir.File("other.bmp") + ": Not below the --base folder " + dir.File("scans") + ".\n"),
              std::string::npos)
        << run.err;
    // The failure is also recorded as that source's outcome in the report, not only printed.
    EXPECT_NE(Contents(dir.File("r.jsonl")).find("\"outcome\":\"failed\",\"message\":\"Not below the --base folder "),
              std::string::npos);
}

TEST(ReportCheck, WantsAtLeastOneReportAndNoOtherOption)
{
    // Three refused forms: no report at all, a report with -r, and a report with -o.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--check-reports"}, {"--check-reports", "-r", "a.jsonl"}, {"--check-reports", "-o", "x", "a.jsonl"}}) {
        const ProgramResult check = RunConvert(arguments);
        EXPECT_EQ(check.exitCode, 2) << testing::PrintToString(arguments);
        EXPECT_TRUE(check.err.starts_with("ruvelt-convert: --check-reports takes report files and no other option\n")) << check.err;
    }
}
