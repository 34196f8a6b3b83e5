#include "cli/CommandLine.h"

#include "Version.h"
#include "cli/System.h"

#include <charconv>
#include <iterator>
#include <optional>
#include <string_view>

namespace ruvelt::cli {

namespace {

constexpr unsigned MaxJobs = 1024;
constexpr unsigned MaxShards = 1000000;

// A whole number that is all of text, or nothing.
std::optional<unsigned> WholeNumber(std::string_view text)
{
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || last != end)
        return std::nullopt;
    return value;
}

unsigned ParseJobs(const std::string& text)
{
    const std::optional<unsigned> jobs = WholeNumber(text);
    if (!jobs || *jobs < 1 || *jobs > MaxJobs)
        throw UsageError("--jobs takes a whole number from 1 to " + std::to_string(MaxJobs) + ", not '" + text + "'");
    return *jobs;
}

// "K/N", as split's -n takes it: part K of N, 1 <= K <= N.
Shard ParseShard(const std::string& text)
{
    const std::size_t slash = text.find('/');
    const std::string_view whole(text);
    const std::optional<unsigned> index = WholeNumber(whole.substr(0, slash));
    const std::optional<unsigned> count =
        slash == std::string::npos ? std::nullopt : WholeNumber(whole.substr(slash + 1));
    if (!index || !count || *index < 1 || *index > *count || *count > MaxShards)
        throw UsageError("--shard takes K/N, whole numbers with 1 <= K <= N <= " + std::to_string(MaxShards) +
                         ", not '" + text + "'");
    return {*index, *count};
}

// Reads options one after the other; the value of an option is the next
// argument whatever it looks like ("-q -1"), or follows "=" in the long form.
class ArgumentReader {
public:
    explicit ArgumentReader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    bool AtEnd() const { return next_ >= arguments_.size(); }
    const std::string& Take() { return arguments_[next_++]; }

    // The value of an option, when argument names it: "-x VALUE",
    // "--long VALUE" or "--long=VALUE".
    std::optional<std::string> Value(const std::string& argument, std::string_view shortName,
                                     std::string_view longName)
    {
        if (argument == shortName || argument == longName) {
            if (AtEnd())
                throw UsageError(argument + " needs a value");
            return Take();
        }
        const std::string_view text(argument);
        if (text.starts_with(longName) && text.size() > longName.size() && text[longName.size()] == '=')
            return std::string(text.substr(longName.size() + 1));
        return std::nullopt;
    }

private:
    const std::vector<std::string>& arguments_;
    std::size_t next_ = 0;
};

} // namespace

Options ParseCommandLine(const std::vector<std::string>& arguments)
{
    Options options;
    bool batch = false;
    // The first of the options that only a batch takes, by its long name.
    std::string batchOnly;
    const auto batchOption = [&batchOnly](const char* longName) {
        if (batchOnly.empty())
            batchOnly = longName;
    };
    std::vector<std::string> operands;
    ArgumentReader reader(arguments);
    bool optionsEnded = false;
    while (!reader.AtEnd()) {
        const std::string& argument = reader.Take();
        if (optionsEnded || argument == StandardStream || !argument.starts_with('-')) {
            operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            options.mode = Options::Mode::Help;
            return options;
        } else if (argument == "--version") {
            options.mode = Options::Mode::Version;
            return options;
        } else if (argument == "--check-reports") {
            options.mode = Options::Mode::CheckReports;
        } else if (auto quality = reader.Value(argument, "-q", "--quality")) {
            options.qualityText = *quality;
        } else if (auto jobs = reader.Value(argument, "-j", "--jobs")) {
            options.jobs = ParseJobs(*jobs);
            batchOption("--jobs");
        } else if (auto dir = reader.Value(argument, "-o", "--output-dir")) {
            options.outputDir = *dir;
            batch = true;
        } else if (argument == "-r" || argument == "--recursive") {
            options.recursive = true;
            batchOption("--recursive");
        } else if (auto list = reader.Value(argument, "", "--files-from")) {
            if (list->empty())
                throw UsageError("--files-from needs a file name");
            options.filesFrom = *list;
            batchOption("--files-from");
        } else if (argument == "-0" || argument == "--null") {
            options.nullSeparated = true;
            batchOption("--null");
        } else if (argument == "-u" || argument == "--update") {
            options.update = true;
            batchOption("--update");
        } else if (auto shard = reader.Value(argument, "", "--shard")) {
            options.shard = ParseShard(*shard);
            batchOption("--shard");
        } else if (auto base = reader.Value(argument, "", "--base")) {
            if (base->empty())
                throw UsageError("--base needs a folder");
            options.base = *base;
            batchOption("--base");
        } else if (argument == "--by-size") {
            options.bySize = true;
            batchOption("--by-size");
        } else if (auto report = reader.Value(argument, "", "--report")) {
            if (report->empty())
                throw UsageError("--report needs a file name");
            options.reportFile = *report;
            batchOption("--report");
        } else {
            throw UsageError("unknown option " + argument);
        }
    }

    if (options.mode == Options::Mode::CheckReports) {
        if (batch || !batchOnly.empty() || operands.empty())
            throw UsageError("--check-reports takes report files and no other option");
        options.sources = std::move(operands);
        return options;
    }
    if (batch) {
        if (operands.empty() && options.filesFrom.empty())
            throw UsageError("no SOURCE given");
        if (options.outputDir.empty())
            throw UsageError("--output-dir needs a folder");
        if (options.nullSeparated && options.filesFrom.empty())
            throw UsageError("--null needs --files-from");
        if (options.bySize && options.filesFrom == StandardStream)
            throw UsageError("--by-size reads the list twice: a file, not standard input");
        for (const std::string& operand : operands)
            if (operand == StandardStream)
                throw UsageError("- (standard input) is a SOURCE only with a TARGET, not with --output-dir");
        options.mode = Options::Mode::Batch;
        options.sources = std::move(operands);
        return options;
    }
    if (!batchOnly.empty())
        throw UsageError(batchOnly + " needs --output-dir");
    if (operands.size() != 2)
        throw UsageError(operands.size() < 2 ? "SOURCE and TARGET needed" : "too many arguments");
    options.mode = Options::Mode::Convert;
    options.sources = {operands[0]};
    options.target = operands[1];
    return options;
}

void ExpandSourcePatterns(Options& options)
{
    std::vector<std::string> names;
    for (const std::string& source : options.sources) {
        std::vector<std::string> named = SourceNames(source, options.recursive);
        if (options.mode == Options::Mode::Convert && named.size() > 1)
            throw UsageError(source + " names " + std::to_string(named.size()) +
                             " files; a TARGET takes one SOURCE (--output-dir takes many)");
        names.insert(names.end(), std::make_move_iterator(named.begin()), std::make_move_iterator(named.end()));
    }
    options.sources = std::move(names);
}

std::string UsageText()
{
    const std::string name = ProgramName;
    return "Usage: " + name + " [--quality TEXT] SOURCE TARGET\n"
           "       " + name + " [--quality TEXT] [--jobs N] --output-dir DIR SOURCE...\n"
           "       " + name + " [OPTION]... --output-dir DIR [--files-from FILE] [SOURCE]...\n"
           "       " + name + " --check-reports REPORT...\n";
}

std::string HelpText()
{
    return UsageText() +
           "Converts Windows bitmap files to progressive JPEG files.\n"
           "A SOURCE or TARGET of - is standard input or output.\n"
           "\n"
           "  -q, --quality TEXT    the quality, read as the window's quality box reads\n"
           "                        it: a whole number whose low 8 bits count, 0 as 1\n"
           "                        and anything above 100 as 100 (default 100)\n"
           "  -o, --output-dir DIR  write each SOURCE as DIR/NAME.jpg, NAME being the\n"
           "                        SOURCE's name without its extension; of sources\n"
           "                        with the same target only the first is converted\n"
           "  -j, --jobs N          with --output-dir: files converted at the same time\n"
           "                        (default: the processors it may run on)\n"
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
           "      --base DIR        with --output-dir: a SOURCE below DIR keeps its\n"
           "                        folders below DIR, as DIR/REL/NAME.jpg; one that\n"
           "                        is not below DIR fails\n"
           "      --by-size         with --shard: part K of N equal slices of all the\n"
           "                        sources' bytes instead, in the same order\n"
           "      --report FILE     with --output-dir: one JSON object per source and\n"
           "                        line, as each ends; - writes them to standard output;\n"
           "                        the first and last lines describe the run\n"
           "      --check-reports REPORT...\n"
           "                        check that the reports of a job's shards are all of\n"
           "                        one run over one list, each source in one of them:\n"
           "                        exit 0, or 1 with a line for each fault\n"
           "  -h, --help            show this help and exit\n"
           "      --version         show the version and exit\n"
           "\n"
           "Exit status: 0 when every file was converted or skipped, 1 when one\n"
           "failed, 2 for a command line that cannot be used.\n";
}

std::string VersionText()
{
    return std::string(ProgramName) + " " + version::FileVersion + "\n" +
           "product version " + version::ProductVersion + "\n";
}

} // namespace ruvelt::cli
