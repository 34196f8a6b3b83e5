#pragma once

// --report: one JSON object per source and line (JSON Lines), written and
// flushed as each source ends, in the order they end:
//
//   {"source":"a/b.bmp","target":"out/b.jpg","outcome":"converted",
//    "message":null,"bytes_read":1078,"bytes_written":645,"milliseconds":1.204,
//    "quality":90,"incomplete":false,"missing_rows":0,"index":17}
//
// outcome is "converted", "skipped" (an --update whose target is up to
// date, a --no-clobber whose target exists) or "failed", with message the
// failure's line as standard error shows it after the source's name, null
// otherwise. bytes_read is the source's size and bytes_written the
// target's, both 0 unless converted. quality is the quality libjpeg
// encoded at (1 to 100), the run's for every line. incomplete is true for
// a bitmap whose file ended before its last row, converted with the rows
// it lacks black (or refused by --strict), missing_rows how many rows of
// the picture it lacks. With --keep-metadata every line also has density,
// the JFIF density written ({"x":300,"y":300,"unit":"dpi"}, unit "dpi" or
// "dpcm"; null when none was), and icc_profile: "embedded" (written),
// "linked, not opened" (a file name in the bitmap, never opened), "past
// the end of the file, left out", or null. index is the source's place
// among the sources of all shards, from 0. The first and the last line
// describe the run (cli/RunRecord.h).
//
// Names are UTF-8 as JSON wants them; a byte that is not part of valid
// UTF-8 is written as the lone surrogate \udcXX (XX the byte), which
// Python reads back with os.fsencode.

#include "imaging/conversion/Convert.h"

#include <cstdint>
#include <cstdio>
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
};

class Report {
public:
    // Creates fileName, and its folder when missing, or takes standard
    // output for "-". Fails with EFCreateError "Cannot create file NAME".
    explicit Report(const std::string& fileName);
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Not thread-safe: the caller holds its lock.
    void Add(const SourceOutcome& outcome);
    // A whole line of its own, "\n" included (cli/RunRecord.h's).
    void WriteLine(const std::string& line);
    // False when a line could not be written.
    bool Close();

private:
    std::FILE* file_ = nullptr;
    bool owned_ = false;
    bool failed_ = false;
};

// text as a JSON string, quotes included.
std::string JsonString(const std::string& text);

} // namespace ruvelt::cli
