#pragma once

// --report: one JSON object per source and line (JSON Lines), written and
// flushed as each source ends, in the order they end:
//
//   {"source":"a/b.bmp","target":"out/b.jpg","outcome":"converted",
//    "message":null,"bytes_read":1078,"bytes_written":645,"milliseconds":1.204,
//    "quality":90,"incomplete":false,"missing_rows":0,"missing_colours":0,
//    "index":17}
//
// outcome is "converted", "skipped" (an --update whose target is up to
// date, a --no-clobber whose target exists) or "failed", with message the
// failure's line as standard error shows it after the source's name, null
// otherwise. bytes_read is the source's size and bytes_written the
// target's, both 0 unless converted. quality is the quality libjpeg
// encoded at (1 to 100), the run's for every line. incomplete is true for
// a bitmap the reader filled in (imaging/bitmap/BitmapShortfall.h),
// converted as the window shows it (or refused by --strict): missing_rows
// how many rows of the picture its pixel or run-length data lacks,
// missing_colours how many entries its colour table lacks when pixels use
// them. With --keep-metadata every line also has density,
// the JFIF density written ({"x":300,"y":300,"unit":"dpi"}, unit "dpi" or
// "dpcm"; null when none was), and icc_profile: "embedded" (written),
// "linked, not opened" (a file name in the bitmap, never opened), "past
// the end of the file, left out", or null. index is the source's place
// among the sources of all shards, from 0. The first and the last line
// describe the run (cli/RunRecord.h). With --append-report a run's lines
// follow those of the runs before it, each run beginning with its own
// first line; a source's last line tells its outcome.
//
// Names are UTF-8 as JSON wants them; a byte that is not part of valid
// UTF-8 is written as the lone surrogate \udcXX (XX the byte), which
// Python reads back with os.fsencode.

#include "imaging/conversion/Convert.h"
#include "runtime/system/LineFile.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ruvelt::cli {

struct SourceOutcome {
    enum class Kind { Converted, Skipped, Failed };

    Kind kind = Kind::Converted;
    const std::string& source;
    const std::string& target;
    std::string message;
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesWritten = 0;
    double milliseconds = 0;
    int quality = 0;
    BitmapShortfall shortfall = {};
    // With --keep-metadata: what the target carries, nothing for a source
    // that was not converted.
    bool metadataKept = false;
    std::optional<KeptMetadata> metadata = std::nullopt;
    std::uint64_t index = 0; // the source's place among all the shards' sources, from 0
    // A failure of the run rather than of the source (cli/Failure.h).
    bool runFault = false;
};

class Report {
public:
    // Creates fileName, and its folder when missing, or with append keeps
    // the lines it holds and adds after them; "-" is standard output. The
    // file is held against any other run's writing until Close, and each
    // line is in it whole or not at all (runtime/system/LineFile.h). Fails
    // with EFCreateError "Cannot create file NAME" and the reason ("another
    // run is writing it" among them).
    Report(const std::string& fileName, bool append);
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Not thread-safe: the caller holds its lock.
    void Add(const SourceOutcome& outcome);
    // A whole line of its own, "\n" included (cli/RunRecord.h's).
    void WriteLine(const std::string& line);
    // Makes the lines durable and lets the file go.
    void Close();

    // The failure of the first line the report could not take, as the
    // converter shows it ("Stream write error. (No space left on
    // device)"); empty while it took every line. No line after it is
    // written.
    const std::string& Fault() const { return fault_; }

private:
    const bool standardOutput_;
    std::optional<system::LineFile> file_; // none for standard output, or once closed
    std::string fault_;
};

// text as a JSON string, quotes included.
std::string JsonString(const std::string& text);

} // namespace ruvelt::cli
