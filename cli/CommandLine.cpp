/*
 * Turns the program's arguments into Options and supplies the usage, help and version texts.
 * ParseCommandLine copies the arguments into an ArgumentVector and walks it with getopt_long,
 * whose globals optind, opterr, optarg and optopt it resets and reads; each option sets a field,
 * and those only a batch takes are noted by name. After the walk the operands and the noted
 * options decide the mode (check-reports, batch or single conversion), and every refusal is thrown
 * as a UsageError worded by RefusalText and the helpers. ExpandSourcePatterns and QualityWarning
 * then read the Options it returned, the first relying on the mode it set.
 */
#include "cli/CommandLine.h"

#include "imaging/conversion/Quality.h"
#include "Version.h"
#include "cli/System.h"
#include "runtime/Exception.h"
#include "runtime/IntegerReading.h"

#include <charconv>
#include <iterator>
#include <optional>
#include <string_view>

#include <getopt.h>

namespace ruvelt::cli {

namespace {

// The largest --jobs ParseJobs accepts; 0 is refused too, so a value from the command line lies in
// 1..1024.
constexpr unsigned kMaxJobs = 1024;
// The largest N of --shard K/N; since K must not pass N, it bounds K as well.
constexpr unsigned kMaxShards = 1000000;

// The values getopt_long gives the options that have no short form.
enum LongOnly : int {
    // 256 lies above any char, so getopt_long's return for these can never be taken for a short
    // option letter; the rest count on from it, 257, 258 and so on.
    FilesFromOption = 256,
    ShardOption,
    ReportOption,
    AppendReportOption,
    QuietOption,
    NoClobberOption,
    StrictOption,
    KeepMetadataOption,
    BaseOption,
    BySizeOption,
    CheckReportsOption,
    VersionOption,
};

// One table of the options: getopt_long's, and the names usage errors give.
constexpr option kLongOptions[] = {
    {"quality", required_argument, nullptr, 'q'},
    {"output-dir", required_argument, nullptr, 'o'},
    {"jobs", required_argument, nullptr, 'j'},
    {"recursive", no_argument, nullptr, 'r'},
    {"files-from", required_argument, nullptr, FilesFromOption},
    {"null", no_argument, nullptr, '0'},
    {"update", no_argument, nullptr, 'u'},
    {"shard", required_argument, nullptr, ShardOption},
    {"report", required_argument, nullptr, ReportOption},
    {"append-report", required_argument, nullptr, AppendReportOption},
    {"dry-run", no_argument, nullptr, 'n'},
    {"quiet", no_argument, nullptr, QuietOption},
    {"verbose", no_argument, nullptr, 'v'},
    {"no-clobber", no_argument, nullptr, NoClobberOption},
    {"strict", no_argument, nullptr, StrictOption},
    {"keep-metadata", no_argument, nullptr, KeepMetadataOption},
    {"base", required_argument, nullptr, BaseOption},
    {"by-size", no_argument, nullptr, BySizeOption},
    {"check-reports", no_argument, nullptr, CheckReportsOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, VersionOption},
    {nullptr, 0, nullptr, 0},
};

// ":" first: a missing value is told apart from an unknown option.
constexpr char kShortOptions[] = ":q:o:j:r0unvh";

// A whole number that is all of text, or nothing.
std::optional<unsigned> WholeNumber(std::string_view text)
{
    unsigned value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no sign, leading space or base prefix, so " 4", "+4" and "-4" fail, and a
    // number too large for unsigned fails with result_out_of_range instead of wrapping; "08" reads
    // as 8.
    const auto [last, error] = std::from_chars(text.data(), end, value);
    // last != end refuses text after the digits, so "4x" gives nothing rather than 4.
    if (text.empty() || error != std::errc() || last != end)
        return std::nullopt;
    return value;
}

unsigned ParseJobs(const std::string& text)
{
    // "0" and "1025" both pass WholeNumber and are refused here by range; "4" gives 4.
    const std::optional<unsigned> jobs = WholeNumber(text);
    if (!jobs || *jobs < 1 || *jobs > kMaxJobs)
        throw UsageError("--jobs takes a whole number from 1 to " + std::to_string(kMaxJobs) + ", not '" + text + "'");
    return *jobs;
}

// "K/N", as split's -n takes it: part K of N, 1 <= K <= N.
Shard ParseShard(const std::string& text)
{
    const std::size_t slash = text.find('/');
    const std::string_view whole(text);
    // Only the first slash splits: "2/5" gives 2 and 5, while "1/2/3" leaves "2/3" as the count
    // text, which WholeNumber refuses; with no slash, substr(0, npos) takes the whole text as K
    // and the count stays empty.
    const std::optional<unsigned> index = WholeNumber(whole.substr(0, slash));
    const std::optional<unsigned> count =
        slash == std::string::npos ? std::nullopt : WholeNumber(whole.substr(slash + 1));
    // "3/2" fails by K > N and "0/4" by K < 1.
    if (!index || !count || *index < 1 || *index > *count || *count > kMaxShards)
        throw UsageError("--shard takes K/N, whole numbers with 1 <= K <= N <= " + std::to_string(kMaxShards) +
                         ", not '" + text + "'");
    return {*index, *count};
}

std::string NeedsName(const std::string& value, const char* option)
{
    // "--report=" gives an empty optarg, which would otherwise pass as a file name; the message
    // names the option.
    if (value.empty())
        throw UsageError(std::string(option) + " needs a file name");
    return value;
}

// The quality text is read once, before any file, by the rule every
// conversion applies.
std::uint8_t ReadQuality(const std::string& text)
{
    // Only EConvertError becomes a UsageError, with "--quality: " before its message; any other
    // exception passes through.
    try {
        return QualityByte(text);
    } catch (const EConvertError& e) {
        throw UsageError("--quality: " + e.Message());
    }
}

const option* OptionOfValue(int value)
{
    // Walks up to the table's closing entry, the one with a null name; short letters match too,
    // since each option with a short form has that letter as its val, so 'j' finds "jobs".
    for (const option* o = kLongOptions; o->name; ++o)
        if (o->val == value)
            return o;
    return nullptr;
}

// How a user wrote an option getopt_long refused: "--name" (without any
// "=VALUE") when the argument is a long one, else "-c".
std::string WrittenName(const char* argument, int value)
{
    // A null argument is taken as empty and so falls to the short form.
    const std::string_view text(argument ? argument : "");
    if (text.starts_with("--")) {
        const option* named = OptionOfValue(value);
        // For "--out" with no value the table gives "--output-dir", the full name rather than the
        // prefix typed; only when no entry holds the value is the text up to any '=' kept.
        return named ? "--" + std::string(named->name) : std::string(text.substr(0, text.find('=')));
    }
    // A bundled option is shown by its letter alone: "-rj" missing its value gives "-j".
    return std::string("-") + static_cast<char>(value);
}

// An argument "--text" or "--text=VALUE" that names no option, or more
// than one by its prefix.
std::string UnknownLongOption(std::string_view argument)
{
    // Drops any "=VALUE", then the leading two characters: "--re=x" gives written "--re" and
    // prefix "re".
    const std::string_view written = argument.substr(0, argument.find('='));
    const std::string_view prefix = written.substr(2);
    std::string candidates;
    int matches = 0;
    // Every long name beginning with the prefix counts, so "--re" finds recursive and report and
    // is told as ambiguous, "(--recursive, --report)".
    for (const option* o = kLongOptions; o->name; ++o)
        if (std::string_view(o->name).starts_with(prefix)) {
            candidates += (matches++ ? ", --" : "--") + std::string(o->name);
        }
    // Fewer than two matches, none included, are worded as an unknown option.
    if (matches > 1)
        return "option '" + std::string(written) + "' is ambiguous (" + candidates + ")";
    return "unknown option '" + std::string(written) + "'";
}

// What getopt_long's '?' or ':' stands for: an unknown option, a missing
// value, or a value given to an option that takes none. The implementations
// (glibc, mingw-w64's) agree on optopt: 0 for a long option they could not
// name, the option's value otherwise.
std::string RefusalText(int result, int unknown, const char* argument)
{
    // optopt of 0, or a value no entry holds, leaves named null; the latter is a letter outside
    // kShortOptions, as "-z" giving "unknown option '-z'".
    const option* named = unknown ? OptionOfValue(unknown) : nullptr;
    if (!named) {
        if (unknown == 0 && argument)
            return UnknownLongOption(argument);
        return std::string("unknown option '-") + static_cast<char>(unknown) + "'";
    }
    // A '?' for an option the table names is read as a value it takes none of, as in "--quiet=1".
    if (result == '?' || named->has_arg == no_argument)
        return "option '--" + std::string(named->name) + "' takes no value";
    // Otherwise a required value is missing: "-j" last on the line gives "option '-j' needs a
    // value", "--jobs" gives "option '--jobs' needs a value".
    return "option '" + WrittenName(argument, unknown) + "' needs a value";
}

// getopt_long takes the arguments as C strings, behind the program's name,
// and may reorder them: operands end up after the options.
class ArgumentVector {
public:
    // The strings are copied so getopt_long may reorder the pointers without touching the caller's
    // vector.
    explicit ArgumentVector(const std::vector<std::string>& arguments) : texts_(arguments)
    {
        // The program's name goes in before any pointer is taken: inserting afterwards could move
        // the strings' storage and leave pointers_ dangling.
        texts_.insert(texts_.begin(), kProgramName);
        for (std::string& text : texts_)
            pointers_.push_back(text.data());
        pointers_.push_back(nullptr);
    }

    // Includes the program's name, so it is one more than the arguments given, the argc
    // getopt_long expects.
    int Count() const { return static_cast<int>(texts_.size()); }
    // getopt_long permutes this array in place; after the walk the operands run from
    // Pointers()[optind] to Count().
    char** Pointers() { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
};

// Batch rules no single option can check alone; their order decides which message a command line
// with several refusals gets.
void CheckBatch(const Options& options, const std::vector<std::string>& operands)
{
    // A --files-from list alone is enough sources, with no operand at all.
    if (operands.empty() && options.filesFrom.empty())
        throw UsageError("no SOURCE given");
    if (options.outputDir.empty())
        throw UsageError("--output-dir needs a folder");
    if (options.nullSeparated && options.filesFrom.empty())
        throw UsageError("--null needs --files-from");
    // A list from standard input cannot be read a second time, which --by-size needs.
    if (options.bySize && options.filesFrom == kStandardStream)
        throw UsageError("--by-size reads the list twice: a file, not standard input");
    // Each operand is checked, so one standard-stream name among many refuses the run.
    for (const std::string& operand : operands)
        if (operand == kStandardStream)
            throw UsageError("- (standard input) is a SOURCE only with a TARGET, not with --output-dir");
}

} // namespace

Options ParseCommandLine(const std::vector<std::string>& arguments)
{
    Options options;
    // Set by --output-dir alone; batch-only options fill batchOnly instead, so their use without
    // it is refused by name.
    bool batch = false;
    // The first of the options that only a batch takes, by its long name.
    std::string batchOnly;
    // Keeps only the first name: "-r -u" without --output-dir fails with "--recursive needs
    // --output-dir".
    const auto batchOption = [&batchOnly](const char* longName) {
        if (batchOnly.empty())
            batchOnly = longName;
    };
    // "/?" alone, as Windows programs are asked for their help; alone it
    // can be nothing else, a SOURCE needing a TARGET.
    if (arguments.size() == 1 && arguments.front() == "/?") {
        options.mode = Options::Mode::Help;
        return options;
    }
    ArgumentVector argv(arguments);
    // 0 starts getopt_long afresh, in glibc and in mingw-w64 alike.
    optind = 0;
    // Zero stops getopt_long printing its own messages; RefusalText words each refusal instead.
    opterr = 0;
    for (;;) {
        // With no flag pointers in the table, a long option returns its val, so both spellings
        // reach the same case.
        const int result = getopt_long(argv.Count(), argv.Pointers(), kShortOptions, kLongOptions, nullptr);
        if (result == -1)
            break;
        // optarg is null for an option without a value; it becomes "" here.
        const std::string value = optarg ? optarg : "";
        switch (result) {
        case 'q':
            // Only the text is kept: a later -q replaces an earlier one, and it is read after the
            // walk.
            options.qualityText = value;
            break;
        case 'o':
            options.outputDir = value;
            // An empty "--output-dir=" still makes a batch, which CheckBatch then refuses with
            // "--output-dir needs a folder".
            batch = true;
            break;
        case 'j':
            // Parsed at once, so a bad --jobs fails before any later option is read.
            options.jobs = ParseJobs(value);
            batchOption("--jobs");
            break;
        case 'r':
            options.recursive = true;
            batchOption("--recursive");
            break;
        case FilesFromOption:
            options.filesFrom = NeedsName(value, "--files-from");
            batchOption("--files-from");
            break;
        case '0':
            options.nullSeparated = true;
            batchOption("--null");
            break;
        case 'u':
            options.update = true;
            batchOption("--update");
            break;
        case ShardOption:
            options.shard = ParseShard(value);
            batchOption("--shard");
            break;
        case ReportOption:
        case AppendReportOption:
            // Both options fill the same two fields, so the last given wins: "--report a
            // --append-report b" appends to b.
            options.reportFile = NeedsName(value, result == ReportOption ? "--report" : "--append-report");
            options.appendReport = result == AppendReportOption;
            batchOption(result == ReportOption ? "--report" : "--append-report");
            break;
        case 'n':
            // -n, --quiet, -v, --no-clobber, --strict and --keep-metadata are not batch-only: a
            // single conversion takes them as well.
            options.dryRun = true;
            break;
        case QuietOption:
            options.quiet = true;
            break;
        case 'v':
            options.verbose = true;
            break;
        case NoClobberOption:
            options.noClobber = true;
            break;
        case StrictOption:
            options.strict = true;
            break;
        case KeepMetadataOption:
            options.keepMetadata = true;
            break;
        case BaseOption:
            // Checked here rather than by NeedsName, so the message asks for a folder.
            if (value.empty())
                throw UsageError("--base needs a folder");
            options.base = value;
            batchOption("--base");
            break;
        case BySizeOption:
            options.bySize = true;
            batchOption("--by-size");
            break;
        case CheckReportsOption:
            // No return: the walk goes on, so every other option is still read and can be refused
            // below.
            options.mode = Options::Mode::CheckReports;
            break;
        case 'h':
            options.mode = Options::Mode::Help;
            // Returns as soon as it is seen: arguments after it are not read, while those before
            // were, so "--bogus -h" still fails.
            return options;
        case VersionOption:
            options.mode = Options::Mode::Version;
            return options;
        default: // '?' or ':'
            // optind - 1 is taken as the argument just refused; with optind at 0 no argument is
            // passed.
            throw UsageError(RefusalText(result, optopt, optind > 0 ? argv.Pointers()[optind - 1] : nullptr));
        }
    }
    // getopt_long has moved the operands behind the options, and "--" ends them, so "a.bmp -q 80
    // b.jpg" gives operands a.bmp and b.jpg.
    std::vector<std::string> operands(argv.Pointers() + optind, argv.Pointers() + argv.Count());

    if (options.mode == Options::Mode::CheckReports) {
        // Only -o and the batch-only options count against it; -q, -n, -v and the other common
        // options pass, and no quality is read for it.
        if (batch || !batchOnly.empty() || operands.empty())
            throw UsageError("--check-reports takes report files and no other option");
        options.sources = std::move(operands);
        return options;
    }
    // Read only for the conversion modes and after every option, so the last -q counts.
    options.qualityByte = ReadQuality(options.qualityText);
    // Tested before the batch checks, so a dry run with a report gets this message even without
    // --output-dir.
    if (options.dryRun && !options.reportFile.empty())
        throw UsageError(std::string("--dry-run writes nothing, so it takes no ") +
                         (options.appendReport ? "--append-report" : "--report"));
    if (options.appendReport && options.reportFile == kStandardStream)
        throw UsageError("--append-report needs a file, not - (standard output)");
    if (batch) {
        CheckBatch(options, operands);
        options.mode = Options::Mode::Batch;
        options.sources = std::move(operands);
        return options;
    }
    // "-j 4 a.bmp b.jpg" fails with "--jobs needs --output-dir".
    if (!batchOnly.empty())
        throw UsageError(batchOnly + " needs --output-dir");
    // One operand gives "SOURCE and TARGET needed", three or more "too many arguments".
    if (operands.size() != 2)
        throw UsageError(operands.size() < 2 ? "SOURCE and TARGET needed" : "too many arguments");
    options.mode = Options::Mode::Convert;
    // The one SOURCE, which ExpandSourcePatterns may widen and then refuses if it names more than
    // one file.
    options.sources = {operands[0]};
    options.target = operands[1];
    return options;
}

// Call after ParseCommandLine: the Convert mode it sets limits each source to one name.
void ExpandSourcePatterns(Options& options)
{
    std::vector<std::string> names;
    for (const std::string& source : options.sources) {
        // Names are appended source by source, so the command line's order of sources is kept.
        std::vector<std::string> named = SourceNames(source, options.recursive);
        // Only a single conversion is limited; a batch takes any number of names from one pattern.
        if (options.mode == Options::Mode::Convert && named.size() > 1)
            throw UsageError(source + " names " + std::to_string(named.size()) +
                             " files; a TARGET takes one SOURCE (--output-dir takes many)");
        names.insert(names.end(), std::make_move_iterator(named.begin()), std::make_move_iterator(named.end()));
    }
    options.sources = std::move(names);
}

std::string QualityWarning(const Options& options)
{
    const int quality = EncoderQuality(options.qualityByte);
    // No warning when the number StrToInt reads from the text is the quality the encoder uses; by
    // the help text's rule "0" is read as 1 and "150" as 100.
    if (StrToInt(options.qualityText) == quality)
        return {};
    // Leading spaces are cut from the text shown in the warning only.
    const std::size_t start = options.qualityText.find_first_not_of(' ');
    return "quality " + options.qualityText.substr(start) + " is read as " + std::to_string(quality);
}

std::string UsageText()
{
    const std::string name = kProgramName;
    // One line for each command form: single conversion, the two batch forms and check-reports.
    return "Usage: " + name + " [OPTION]... SOURCE TARGET\n"
           "       " + name + " [OPTION]... --output-dir DIR SOURCE...\n"
           "       " + name + " [OPTION]... --output-dir DIR --files-from FILE [SOURCE]...\n"
           "       " + name + " --check-reports REPORT...\n";
}

std::string HelpHint()
{
    return std::string("Try '") + kProgramName + " --help' for more information.\n";
}

std::string HelpText()
{
    // Written by hand: a new option needs its lines here as well as its entries in kLongOptions,
    // kShortOptions and the switch.
    return UsageText() +
           "Converts Windows bitmap files to progressive JPEG files.\n"
           "A SOURCE or TARGET of - is standard input or output.\n"
           "\n"
           "  -q, --quality TEXT    the quality, read as the window's quality box reads\n"
           "                        it: a whole number whose low 8 bits count, 0 as 1\n"
           "                        and anything above 100 as 100 (default 100); a\n"
           "                        number outside 1 to 100 is warned about\n"
           "  -n, --dry-run         name each SOURCE -> TARGET that would be converted,\n"
           "                        on standard output, and write nothing\n"
           "      --no-clobber      leave an existing target alone: its SOURCE is\n"
           "                        counted as skipped\n"
           "      --strict          a bitmap the reader has to fill in (rows or colour\n"
           "                        table entries missing) is a failure, and no target\n"
           "                        is written for it\n"
           "      --keep-metadata   carry the bitmap's resolution into the JPEG's\n"
           "                        density and an embedded colour profile into an\n"
           "                        ICC profile; off, the bytes are the window's\n"
           "      --quiet           no progress line and no summary; failures and\n"
           "                        warnings are still shown\n"
           "  -v, --verbose         a line for each file converted, with its sizes and\n"
           "                        time, and the summary wherever standard error goes\n"
           "  -o, --output-dir DIR  write each SOURCE as DIR/NAME.jpg, NAME being the\n"
           "                        SOURCE's name without its extension; of sources\n"
           "                        with the same target only the first is converted,\n"
           "                        and a target that is one of the SOURCEs is refused\n"
           "  -j, --jobs N          with --output-dir: files converted at the same time\n"
           "                        (default: the processors it may run on, and no\n"
           "                        more than a CPU quota allows)\n"
           "  -r, --recursive       with --output-dir: convert every bitmap (.bmp, .dib)\n"
           "                        in a SOURCE folder and the folders below it, as\n"
           "                        DIR/REL/NAME.jpg, REL its folder below SOURCE;\n"
           "                        links to folders are not followed\n"
           "      --files-from FILE with --output-dir: more SOURCEs from FILE, one per\n"
           "                        line; - reads them from standard input\n"
           "  -0, --null            with --files-from: names end with a NUL character\n"
           "                        instead (find -print0)\n"
           "  -u, --update          with --output-dir: convert a SOURCE only when its\n"
           "                        target is missing or older; a new target takes its\n"
           "                        SOURCE's modification time\n"
           "      --shard K/N       with --output-dir: convert only part K of N, every\n"
           "                        N-th source from the K-th, counted over all of them\n"
           "                        (folders walked in name order), for job arrays\n"
           "      --by-size         with --shard: part K of N equal slices of all the\n"
           "                        sources' bytes instead, in the same order\n"
           "      --base DIR        with --output-dir: a SOURCE below DIR keeps its\n"
           "                        folders below DIR, as DIR/REL/NAME.jpg; one that\n"
           "                        is not below DIR fails\n"
           "      --report FILE     with --output-dir: one JSON object per source and\n"
           "                        line, as each ends; - writes them to standard output;\n"
           "                        the first and last lines describe the run; a report\n"
           "                        another run is writing is refused\n"
           "      --append-report FILE\n"
           "                        --report, keeping the lines FILE holds: a rerun of a\n"
           "                        cut-off task adds its lines to the cut-off run's\n"
           "      --check-reports REPORT...\n"
           "                        check that the reports of a job's shards are all of\n"
           "                        one run over one list, each source in one of them\n"
           "                        (by its last line): exit 0, or 1 with a line for\n"
           "                        each finding\n"
           "  -h, --help            show this help and exit\n"
           "      --version         show the version and exit\n"
           "\n"
           "Short options may be bundled (-ru) and take their values attached (-q85,\n"
           "-j4, -oDIR); long ones take --name=VALUE and any prefix that names one\n"
           "option alone (--qual 85); -- ends the options.\n"
           "\n"
           "A bitmap whose file ends early is converted as the window converts it,\n"
           "the rows it lacks black, with a warning: SOURCE: warning: N of M rows\n"
           "missing.\n"
           "\n"
           "Exit status:\n"
           "  0  every SOURCE converted or skipped\n"
           "  1  some SOURCEs refused: bitmaps the reader refused, or sources that\n"
           "     the run's rules refuse (one target for two sources, a target that\n"
           "     is a SOURCE, a SOURCE outside --base); the run itself was sound\n"
           "  2  a command line that cannot be used\n"
           "  3  a fault of the run: a target or the report not written (a full\n"
           "     disk, no permission), a SOURCE or list that could not be opened,\n"
           "     a folder that could not be read, sources that changed during the\n"
           "     run, a report another run is writing\n"
           "Stopped by SIGTERM, SIGINT or SIGHUP, a batch takes no more sources,\n"
           "names the targets it finished, removes its temporary files and ends by\n"
           "the same signal (a shell shows 128 + its number).\n";
}

std::string VersionText()
{
    // The program's name with the file version, then the product version on a line of its own.
    return std::string(kProgramName) + " " + version::FileVersion + "\n" +
           "product version " + version::ProductVersion + "\n";
}

} // namespace ruvelt::cli
