#include "cli/Batch.h"

#include "cli/Failure.h"
#include "imaging/Convert.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

namespace ruvelt::cli {

namespace {

// What has been done so far, and its report on standard error.
class Progress {
public:
    Progress(std::size_t total, bool terminal) : total_(total), terminal_(terminal) { Show(); }

    void Converted(std::uint64_t bytes)
    {
        const std::lock_guard lock(mutex_);
        ++done_;
        bytes_ += bytes;
        Show();
    }

    void Failed(const std::string& line)
    {
        const std::lock_guard lock(mutex_);
        ++done_;
        failed_ = true;
        // The failure takes the progress line's place, which is drawn anew below it.
        Print((terminal_ ? "\r\033[K" : "") + line + "\n");
        Show();
    }

    // Ends the progress line; true when no file failed.
    bool Finish()
    {
        const std::lock_guard lock(mutex_);
        if (terminal_)
            Print("\n");
        return !failed_;
    }

private:
    void Show()
    {
        if (terminal_)
            Print("\r" + std::to_string(done_) + "/" + std::to_string(total_) + " files, " +
                  std::to_string(bytes_) + " bytes written");
    }

    static void Print(const std::string& text)
    {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }

    std::mutex mutex_;
    const std::size_t total_;
    const bool terminal_;
    std::size_t done_ = 0;
    std::uint64_t bytes_ = 0;
    bool failed_ = false;
};

class Batch {
public:
    explicit Batch(const Options& options)
        : options_(options), progress_(options.sources.size(), ::isatty(STDERR_FILENO) == 1)
    {
    }

    // Takes the next source until none is left.
    void Work()
    {
        for (std::size_t i = next_++; i < options_.sources.size(); i = next_++)
            ConvertOne(options_.sources[i]);
    }

    bool Finish() { return progress_.Finish(); }

private:
    void ConvertOne(const std::string& source)
    {
        const std::string target = BatchTarget(options_.outputDir, source);
        try {
            ConvertBitmapFile(source, options_.qualityText, target);
        } catch (...) {
            progress_.Failed(std::string(ProgramName) + ": " + source + ": " + CurrentFailureText());
            return;
        }
        std::error_code ignored;
        const auto bytes = std::filesystem::file_size(target, ignored);
        progress_.Converted(bytes == static_cast<std::uintmax_t>(-1) ? 0 : bytes);
    }

    const Options& options_;
    Progress progress_;
    std::atomic<std::size_t> next_{0};
};

unsigned WorkerCount(const Options& options)
{
    unsigned jobs = options.jobs ? options.jobs : std::thread::hardware_concurrency();
    if (jobs == 0)
        jobs = 1;
    return static_cast<unsigned>(std::min<std::size_t>(jobs, options.sources.size()));
}

} // namespace

std::string BatchTarget(const std::string& outputDir, const std::string& source)
{
    const std::filesystem::path name = std::filesystem::path(source).stem();
    return (std::filesystem::path(outputDir) / name).string() + ".jpg";
}

int RunBatch(const Options& options)
{
    Batch batch(options);
    std::vector<std::jthread> helpers;
    // This thread is one of the workers; when the system gives fewer
    // threads than asked for, fewer work.
    for (unsigned i = 1; i < WorkerCount(options); ++i) {
        try {
            helpers.emplace_back([&batch] { batch.Work(); });
        } catch (const std::system_error&) {
            break;
        }
    }
    batch.Work();
    for (std::jthread& helper : helpers)
        helper.join();
    return batch.Finish() ? 0 : 1;
}

} // namespace ruvelt::cli
