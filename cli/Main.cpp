// ruvelt-convert: the window program's Convert command on the command line.

#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "cli/Failure.h"
#include "cli/Main.h"
#include "cli/ReportCheck.h"
#include "cli/System.h"
#include "imaging/Convert.h"
#include "runtime/FileWrite.h"
#include "runtime/Stream.h"


using namespace ruvelt::cli;

namespace {

// "-" as the source reads the bitmap from standard input, "-" as the target
// writes the JPEG stream to standard output; the bytes are those of files.
std::vector<std::uint8_t> Encode(const std::string& source, const std::string& qualityText)
{
    // Only the exact text "-" means standard input; any other SOURCE is opened as a file by that
    // name.
    if (source != StandardStream)
        return ruvelt::EncodeBitmapFile(source, qualityText);
    // Standard input comes back as a byte vector and is wrapped in a memory stream, so the encoder
    // sees the same bytes a file would give it.
    const std::vector<std::uint8_t> bytes = ReadStandardInput();
    ruvelt::TMemoryStream stream(bytes);
    return ruvelt::EncodeBitmapStream(stream, qualityText);
}

int ConvertOne(const Options& options)
{
    try {
        // The whole JPEG is encoded before anything is written, so a source that fails to encode
        // leaves the target untouched and puts nothing on standard output.
        const std::vector<std::uint8_t> stream = Encode(options.sources.front(), options.qualityText);
        if (options.target == StandardStream)
            WriteStandardOutput(stream);
        else
            ruvelt::WriteWholeFile(options.target, stream);
        return 0;
    } catch (...) {
        // Any failure, whether in reading, encoding or writing, becomes a single line on standard
        // error, carrying its reason when one is known.
        WriteText(Channel::Error, std::string(ProgramName) + ": " + CurrentFailureText() + "\n");
        return 1;
    }
}

} // namespace

int ruvelt::cli::Run(const std::vector<std::string>& arguments)
{
    Options options;
    try {
        // Expansion runs in the same try, so its UsageError (one TARGET for several files) also
        // prints the usage text and returns 2.
        options = ParseCommandLine(arguments);
        ExpandSourcePatterns(options);
    } catch (const UsageError& e) {
        WriteText(Channel::Error, std::string(ProgramName) + ": " + e.what() + "\n" + UsageText());
        return 2;
    }
    // Help and Version return before any source is opened.
    switch (options.mode) {
    case Options::Mode::Help:
        WriteText(Channel::Output, HelpText());
        return 0;
    case Options::Mode::Version:
        WriteText(Channel::Output, VersionText());
        return 0;
    case Options::Mode::Convert:
        return ConvertOne(options);
    case Options::Mode::Batch:
        return RunBatch(options);
    case Options::Mode::CheckReports:
        return CheckReports(options.sources);
    }
    // Reached only for a mode value that is not one of the enum's named members.
    return 2;
}
