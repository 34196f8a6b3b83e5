#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace ruvelt::cli {

inline constexpr const char* ProgramName = "ruvelt-convert";

struct Options {
    enum class Mode { Convert, Batch, Help, Version };

    Mode mode = Mode::Convert;
    std::string qualityText = "100";
    unsigned jobs = 0; // 0: one per core
    std::string outputDir;
    std::vector<std::string> sources; // one for Convert
    std::string target;               // Convert only
};

// A command line that asks for nothing this program does.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arguments after the program's name. Throws UsageError.
Options ParseCommandLine(const std::vector<std::string>& arguments);

// The two forms of the command, one per line.
std::string UsageText();
// UsageText with what each option does.
std::string HelpText();
std::string VersionText();

} // namespace ruvelt::cli
