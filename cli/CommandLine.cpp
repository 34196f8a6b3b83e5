#include "cli/CommandLine.h"

#include "Version.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace ruvelt::cli {

namespace {

constexpr unsigned MaxJobs = 1024;

unsigned ParseJobs(const std::string& text)
{
    unsigned jobs = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, jobs);
    if (text.empty() || error != std::errc() || last != end || jobs < 1 || jobs > MaxJobs)
        throw UsageError("--jobs takes a whole number from 1 to " + std::to_string(MaxJobs) + ", not '" + text + "'");
    return jobs;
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
    bool jobsGiven = false;
    std::vector<std::string> operands;
    ArgumentReader reader(arguments);
    bool optionsEnded = false;
    while (!reader.AtEnd()) {
        const std::string& argument = reader.Take();
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            options.mode = Options::Mode::Help;
            return options;
        } else if (argument == "--version") {
            options.mode = Options::Mode::Version;
            return options;
        } else if (auto quality = reader.Value(argument, "-q", "--quality")) {
            options.qualityText = *quality;
        } else if (auto jobs = reader.Value(argument, "-j", "--jobs")) {
            options.jobs = ParseJobs(*jobs);
            jobsGiven = true;
        } else if (auto dir = reader.Value(argument, "-o", "--output-dir")) {
            options.outputDir = *dir;
            batch = true;
        } else {
            throw UsageError("unknown option " + argument);
        }
    }

    if (batch) {
        if (operands.empty())
            throw UsageError("no SOURCE given");
        if (options.outputDir.empty())
            throw UsageError("--output-dir needs a folder");
        options.mode = Options::Mode::Batch;
        options.sources = std::move(operands);
        return options;
    }
    if (jobsGiven)
        throw UsageError("--jobs needs --output-dir");
    if (operands.size() != 2)
        throw UsageError(operands.size() < 2 ? "SOURCE and TARGET needed" : "too many arguments");
    options.mode = Options::Mode::Convert;
    options.sources = {operands[0]};
    options.target = operands[1];
    return options;
}

std::string UsageText()
{
    const std::string name = ProgramName;
    return "Usage: " + name + " [--quality TEXT] SOURCE TARGET\n"
           "       " + name + " [--quality TEXT] [--jobs N] --output-dir DIR SOURCE...\n";
}

std::string HelpText()
{
    return UsageText() +
           "Converts Windows bitmap files to progressive JPEG files.\n"
           "\n"
           "  -q, --quality TEXT    the quality, read as the window's quality box reads\n"
           "                        it: a whole number whose low 8 bits count, 0 as 1\n"
           "                        and anything above 100 as 100 (default 100)\n"
           "  -o, --output-dir DIR  write each SOURCE as DIR/NAME.jpg, NAME being the\n"
           "                        SOURCE's name without its extension; of sources\n"
           "                        with the same NAME only the first is converted\n"
           "  -j, --jobs N          with --output-dir: files converted at the same time\n"
           "                        (default: the number of processors)\n"
           "  -h, --help            show this help and exit\n"
           "      --version         show the version and exit\n"
           "\n"
           "Exit status: 0 when every file was converted, 1 when one failed,\n"
           "2 for a command line that cannot be used.\n";
}

std::string VersionText()
{
    return std::string(ProgramName) + " " + version::FileVersion + "\n" +
           "product version " + version::ProductVersion + "\n";
}

} // namespace ruvelt::cli
