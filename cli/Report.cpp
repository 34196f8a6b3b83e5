#include "cli/Report.h"

#include "cli/CommandLine.h"
#include "cli/Failure.h"
#include "cli/System.h"
#include "runtime/Exception.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace ruvelt::cli {

namespace {

// The length of the valid UTF-8 sequence at text[i], 0 when there is none.
std::size_t Utf8Length(const std::string& text, std::size_t i)
{
    // Lead bytes follow the well-formed UTF-8 table: C2–DF start two bytes, E0–EF three and F0–F4
    // four. C0, C1, F5 and above, and continuation bytes used as leads give 0. For example, C3 A9
    // gives 2, while a lone A9 gives 0.
    const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // the range of the second byte
    if (lead < 0x80)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0; // no overlong forms
        if (lead == 0xed)
            high = 0x9f; // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        if (lead == 0xf4)
            high = 0x8f; // nothing above U+10FFFF
    } else {
        return 0;
    }
    // Bounds are checked before any continuation byte is read, so a sequence cut off by the end of
    // the text gives 0.
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xbf)
            return 0;
    return length;
}

void AppendEscape(std::string& out, unsigned code)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", code);
    out += escape;
}

std::string DensityJson(const std::optional<KeptMetadata>& metadata)
{
    if (!metadata || metadata->unit == KeptMetadata::Unit::None)
        return "null";
    return "{\"x\":" + std::to_string(metadata->x) + ",\"y\":" + std::to_string(metadata->y) + ",\"unit\":\"" +
           (metadata->unit == KeptMetadata::Unit::PerInch ? "dpi" : "dpcm") + "\"}";
}

std::string ProfileJson(const std::optional<KeptMetadata>& metadata)
{
    // A missing metadata value is treated like Profile::None and becomes null.
    switch (metadata ? metadata->profile : KeptMetadata::Profile::None) {
    case KeptMetadata::Profile::Embedded:
        return "\"embedded\"";
    case KeptMetadata::Profile::Linked:
        return "\"linked, not opened\"";
    case KeptMetadata::Profile::Outside:
        return "\"past the end of the file, left out\"";
    case KeptMetadata::Profile::None:
        break;
    }
    return "null";
}

const char* OutcomeName(SourceOutcome::Kind kind)
{
    switch (kind) {
    case SourceOutcome::Kind::Converted:
        return "converted";
    case SourceOutcome::Kind::Skipped:
        return "skipped";
    case SourceOutcome::Kind::Failed:
        return "failed";
    }
    // A value outside the enumeration is written as "failed".
    return "failed";
}

} // namespace

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8Length(text, i);
        if (length == 0) {
            AppendEscape(out, 0xdc00u + c);
            ++i;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            AppendEscape(out, c);
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out + "\"";
}

// For "-" there is no file and no folder is made.
Report::Report(const std::string& fileName, bool append) : standardOutput_(fileName == kStandardStream)
{
    if (standardOutput_)
        return;
    // As the output folder is made for the targets.
    std::error_code ignored;
    const std::filesystem::path folder = PathFromName(fileName).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    file_.emplace(fileName, append ? system::LineFile::Start::Kept : system::LineFile::Start::Empty);
}

void Report::Add(const SourceOutcome& outcome)
{
    std::string line = "{\"source\":" + JsonString(outcome.source);
    // An empty target or an empty message is written as null.
    line += ",\"target\":" + (outcome.target.empty() ? std::string("null") : JsonString(outcome.target));
    line += ",\"outcome\":\"";
    line += OutcomeName(outcome.kind);
    line += "\",\"message\":" + (outcome.message.empty() ? std::string("null") : JsonString(outcome.message));
    char numbers[256];
    std::snprintf(numbers, sizeof numbers,
                  ",\"bytes_read\":%" PRIu64 ",\"bytes_written\":%" PRIu64
                  ",\"milliseconds\":%.3f,\"quality\":%d,\"incomplete\":%s,\"missing_rows\":%d"
                  ",\"missing_colours\":%d",
                  outcome.bytesRead, outcome.bytesWritten, outcome.milliseconds, outcome.quality,
                  outcome.shortfall.Incomplete() ? "true" : "false", outcome.shortfall.missingRows,
                  outcome.shortfall.missingColours);
    line += numbers;
    // density and icc_profile appear only when metadataKept is set, that is, on the lines of a
    // --keep-metadata run.
    if (outcome.metadataKept)
        line += ",\"density\":" + DensityJson(outcome.metadata) + ",\"icc_profile\":" + ProfileJson(outcome.metadata);
    line += ",\"index\":" + std::to_string(outcome.index) + "}\n";
    WriteLine(line);
}

void Report::WriteLine(const std::string& line)
{
    // After the first failure nothing more is written, so the report holds the lines before it and
    // Fault names that failure.
    if (!fault_.empty())
        return;
    if (standardOutput_) {
        // Standard output may be a console, which takes text as characters.
        if (!WriteText(Channel::Output, line))
            fault_ = ErrorBoxText(FailureMessage(Failure::StreamWrite));
        return;
    }
    // Nothing reaches a report once it is closed.
    if (!file_)
        return;
    try {
        file_->Append(line);
    } catch (...) {
        fault_ = CurrentFailureText();
    }
}

// A failure to close is recorded only when there is no earlier fault, so Fault keeps the first
// one. file_ is cleared even after a failure, so later lines are dropped and a second Close does
// nothing.
void Report::Close()
{
    if (!file_)
        return;
    try {
        file_->Close();
    } catch (...) {
        if (fault_.empty())
            fault_ = CurrentFailureText();
    }
    file_.reset();
}

} // namespace ruvelt::cli
