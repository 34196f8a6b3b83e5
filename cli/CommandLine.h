#pragma once

// The command line of ruvelt-convert, read as getopt_long reads it: short
// options bundled (-ru) and with their values attached (-q85, -oDIR), long
// ones as --name VALUE or --name=VALUE and by any prefix that names one
// option alone (--qual), options and operands in any order, and "--" ending
// the options. A command line it cannot use is a UsageError whose text names
// the option, for instance "option '--qu' is ambiguous (--quality, --quiet)",
// "unknown option '-x'", "option '--jobs' needs a value", "option
// '--recursive' takes no value", "--quality: 'abc' is not a valid integer
// value".

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ruvelt::cli {

inline constexpr const char* kProgramName = "ruvelt-convert";

// "-" as a SOURCE or TARGET: standard input or standard output.
inline constexpr const char* kStandardStream = "-";

// The K-th of N parts of a batch's sources.
struct Shard {
    unsigned index = 1; // K, from 1
    unsigned count = 1; // N
};

struct Options {
    enum class Mode { Convert, Batch, Help, Version, CheckReports };

    Mode mode = Mode::Convert;
    std::string qualityText = "100";
    // The quality text read once by the window's rule, before any file.
    std::uint8_t qualityByte = 100;
    unsigned jobs = 0; // 0: one per processor
    std::string outputDir;
    std::vector<std::string> sources; // one for Convert; the reports for CheckReports
    std::string target;               // Convert only
    // Both forms:
    bool dryRun = false;       // name what would be converted, write nothing
    bool quiet = false;        // no progress line, no summary
    bool verbose = false;      // a line per file converted
    bool noClobber = false;    // an existing target is left alone
    bool strict = false;       // an incomplete bitmap is a failure
    bool keepMetadata = false; // the source's density and colour profile
    // Batch only:
    bool recursive = false;
    std::string filesFrom; // empty: none; "-": standard input
    bool nullSeparated = false;
    bool update = false;
    Shard shard;
    bool bySize = false; // shards by bytes, not by count
    std::string base;    // empty: none; cli/BaseFolder.h
    std::string reportFile; // empty: none; "-": standard output
    bool appendReport = false; // --append-report: the lines already there stay
};

// A command line that asks for nothing this program does.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arguments after the program's name. Throws UsageError.
Options ParseCommandLine(const std::vector<std::string>& arguments);

// Replaces each SOURCE by the names it stands for (cli/System.h's
// SourceNames: on Windows its wildcards expanded; folders only with
// --recursive, since other folders could only fail). Throws UsageError when
// the SOURCE of a conversion with a TARGET stands for more than one file.
void ExpandSourcePatterns(Options& options);

// What a quality outside 1 to 100 becomes, for a person who may not expect
// it: "quality 300 is read as 44"; empty for a quality that is what it says.
std::string QualityWarning(const Options& options);

// The forms of the command, one per line.
std::string UsageText();
// The line after a usage error that points to the help.
std::string HelpHint();
// UsageText with what each option does.
std::string HelpText();
std::string VersionText();

} // namespace ruvelt::cli
