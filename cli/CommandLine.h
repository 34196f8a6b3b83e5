#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace ruvelt::cli {

inline constexpr const char* ProgramName = "ruvelt-convert";

// "-" as a SOURCE or TARGET: standard input or standard output.
inline constexpr const char* StandardStream = "-";

// The K-th of N parts of a batch's sources.
struct Shard {
    unsigned index = 1; // K, from 1
    unsigned count = 1; // N
};

struct Options {
    enum class Mode { Convert, Batch, Help, Version, CheckReports };

    Mode mode = Mode::Convert;
    std::string qualityText = "100";
    unsigned jobs = 0; // 0: one per core
    std::string outputDir;
    std::vector<std::string> sources; // one for Convert; the reports for CheckReports
    std::string target;               // Convert only
    // Batch only:
    bool recursive = false;
    std::string filesFrom; // empty: none; "-": standard input
    bool nullSeparated = false;
    bool update = false;
    Shard shard;
    bool bySize = false; // shards by bytes, not by count
    std::string base;    // empty: none; cli/BaseFolder.h
    std::string reportFile; // empty: none; "-": standard output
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

// The forms of the command, one per line.
std::string UsageText();
// UsageText with what each option does.
std::string HelpText();
std::string VersionText();

} // namespace ruvelt::cli
