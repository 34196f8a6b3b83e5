#pragma once

// A batch's account on standard error: the lines about single sources as
// they come (failures, warnings, --verbose's), and on a terminal a progress
// line below them, drawn again at most five times a second and fitted to
// the terminal's width, the most useful parts first:
//
//   412/2011 files (20%), 183 MB read, 41.2 MB written, 57.3 files/s, 25.4 MB/s, 0:28 left
//
// (the count of all only when it is known beforehand; the rates once a
// second has passed). The summary that ends the run:
//
//   2 converted, 1 of them incomplete, 0 skipped, 1 failed in 1.4 s (2.1 files/s, 1.23 MB/s)
//
// Not thread-safe: the batch holds its lock.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace ruvelt::cli {

class Progress {
public:
    struct Display {
        bool line = false;    // the progress line
        bool summary = false; // the closing summary
    };

    // total: the number of sources, when known beforehand.
    Progress(std::optional<std::size_t> total, Display display);

    void Converted(std::uint64_t bytesRead, std::uint64_t bytesWritten, bool incomplete);
    // A file counted as converted that did not become one after all.
    void TakeBackConverted(std::uint64_t bytesRead, std::uint64_t bytesWritten, bool incomplete);
    void Skipped();
    void Failed(const std::string& line);
    // A line above the progress line.
    void Say(const std::string& line);

    // Ends the progress line with the summary; true when no file failed.
    bool Finish();

private:
    using Clock = std::chrono::steady_clock;

    std::size_t Done() const { return converted_ + skipped_ + failed_; }
    double Seconds() const;
    void Show(bool now);
    std::string Line() const;
    std::string Summary() const;

    const std::optional<std::size_t> total_;
    const Display display_;
    const Clock::time_point start_ = Clock::now();
    Clock::time_point shown_{};
    bool drawn_ = false; // the progress line stands on the terminal
    std::size_t converted_ = 0, incomplete_ = 0, skipped_ = 0, failed_ = 0;
    std::uint64_t bytesRead_ = 0, bytesWritten_ = 0;
};

} // namespace ruvelt::cli
