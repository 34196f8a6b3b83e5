// ruvelt-convert: the window program's Convert command on the command line.

#include "cli/Program.h"

#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "cli/ExitStatus.h"
#include "cli/Failure.h"
#include "cli/Messages.h"
#include "cli/ReportCheck.h"
#include "cli/System.h"
#include "imaging/conversion/Convert.h"
#include "runtime/Exception.h"
#include "runtime/FileWrite.h"
#include "runtime/Stream.h"

#include <chrono>
#include <filesystem>
#include <system_error>

using namespace ruvelt::cli;

namespace {

// Each line goes to standard error with its newline appended, so standard output keeps only the
// JPEG stream or the --dry-run line.
void Say(const std::string& line)
{
    WriteText(Channel::Error, line + "\n");
}

// "-" as the source reads the bitmap from standard input, "-" as the target
// writes the JPEG stream to standard output; the bytes are those of files.
ruvelt::EncodedBitmap Encode(const std::string& source, const ruvelt::EncodeSettings& settings,
                             std::uint64_t& bytesRead)
{
    // A named source's size comes from the filesystem before encoding; if that query fails,
    // bytesRead stays 0 and the conversion still goes ahead, so only --verbose's count is
    // affected.
    if (source != kStandardStream) {
        std::error_code ignored;
        const std::uintmax_t size = std::filesystem::file_size(PathFromName(source), ignored);
        bytesRead = ignored ? 0 : size;
        return ruvelt::EncodeBitmapFile(source, settings);
    }
    // Standard input is taken whole into memory, so bytesRead is exactly what was read, and the
    // encoder reads from that buffer as it would from a file.
    const std::vector<std::uint8_t> bytes = ReadStandardInput();
    bytesRead = bytes.size();
    ruvelt::TMemoryStream stream(bytes);
    return ruvelt::EncodeBitmapStream(stream, settings);
}

// "-" never counts as existing, so --no-clobber never skips a conversion to standard output; an
// error while checking counts as no file.
bool TargetExists(const std::string& target)
{
    std::error_code ignored;
    return target != kStandardStream && std::filesystem::exists(PathFromName(target), ignored);
}

// The window's rule for the two names: the source is read whole before the
// target is touched, so the one file may be both.
int ConvertOne(const Options& options)
{
    const std::string& source = options.sources.front();
    // This check comes before --dry-run, so a dry run lists only the targets it would write; the
    // skip prints nothing and still returns AllDone.
    if (options.noClobber && TargetExists(options.target))
        return AllDone;
    if (options.dryRun) {
        WriteText(Channel::Output, PlannedLine(source, options.target) + "\n");
        return AllDone;
    }
    // The clock starts before the source is read, so --verbose's time covers reading, encoding and
    // writing.
    const auto start = std::chrono::steady_clock::now();
    try {
        std::uint64_t bytesRead = 0;
        // One picture alone has every processor the program may use.
        const ruvelt::EncodeSettings settings{options.qualityByte, options.strict, options.keepMetadata,
                                              ProcessorsAvailable()};
        const ruvelt::EncodedBitmap encoded = Encode(source, settings, bytesRead);
        // Under --strict an incomplete bitmap is refused before anything is written, and the exit
        // status is SourcesRefused.
        if (encoded.refused) {
            Say(SourceLine(source, ruvelt::ErrorBoxText(RefusedIncomplete(encoded.shortfall))));
            return SourcesRefused;
        }
        // These are warnings only; the target is still written below.
        if (encoded.shortfall.Incomplete())
            Say(SourceWarning(source, WhatIsMissing(encoded.shortfall)));
        if (const std::string lost = MetadataNotKept(encoded.metadata); !lost.empty())
            Say(SourceWarning(source, lost));
        if (options.target == kStandardStream)
            WriteStandardOutput(encoded.stream);
        else
            ruvelt::WriteWholeFile(options.target, encoded.stream);
        if (options.verbose)
            Say(VerboseLine(source, options.target, bytesRead, encoded.stream.size(),
                            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()));
        return AllDone;
    } catch (...) {
        Say(std::string(kProgramName) + ": " + CurrentFailureText());
        return IsFaultOfRun(std::current_exception()) ? RunFault : SourcesRefused;
    }
}

} // namespace

// Both parsing and pattern expansion can throw UsageError; either one ends the run with
// BadCommandLine before any mode runs.
int ruvelt::cli::RunCommandLine(const std::vector<std::string>& arguments)
{
    Options options;
    try {
        options = ParseCommandLine(arguments);
        ExpandSourcePatterns(options);
    } catch (const UsageError& e) {
        WriteText(Channel::Error, std::string(kProgramName) + ": " + e.what() + "\n" + HelpHint());
        return BadCommandLine;
    }
    switch (options.mode) {
    case Options::Mode::Help:
        WriteText(Channel::Output, HelpText());
        return AllDone;
    case Options::Mode::Version:
        WriteText(Channel::Output, VersionText());
        return AllDone;
    case Options::Mode::Convert:
    case Options::Mode::Batch:
        break;
    case Options::Mode::CheckReports:
        // In this mode the sources are the names of the report files to check.
        return CheckReports(options.sources);
    }
    // The quality warning is given once, and only before a conversion or a batch.
    if (const std::string warning = QualityWarning(options); !warning.empty())
        Say(RunWarning(warning));
    return options.mode == Options::Mode::Convert ? ConvertOne(options) : RunBatch(options);
}
