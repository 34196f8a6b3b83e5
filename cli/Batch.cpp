#include "cli/Batch.h"

#include "cli/Failure.h"
#include "imaging/Convert.h"
#include "runtime/Exception.h"
#include "runtime/FileWrite.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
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

    // A file already counted as converted fails when its target cannot take
    // its place after all.
    void Failed(const std::string& line, bool counted = false)
    {
        const std::lock_guard lock(mutex_);
        if (!counted)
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
        if (!terminal_)
            return;
        std::string line = "\r";
        line += std::to_string(done_);
        line += '/';
        line += std::to_string(total_);
        line += " files, ";
        line += std::to_string(bytes_);
        line += " bytes written";
        Print(line);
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

struct Job {
    const std::string& source;
    std::string target;
};

class Batch {
public:
    explicit Batch(const Options& options)
        : options_(options), progress_(options.sources.size(), ::isatty(STDERR_FILENO) == 1)
    {
        TakeTargets();
    }

    // Takes the next job until none is left.
    void Work()
    {
        for (std::size_t i = next_++; i < jobs_.size(); i = next_++)
            ConvertOne(jobs_[i]);
    }

    std::size_t JobCount() const { return jobs_.size(); }
    bool Finish()
    {
        targets_.Commit();
        return progress_.Finish();
    }

private:
    // Two sources of one name in different folders would write the same
    // target, and the one to finish last would win unseen: the first keeps
    // it, and each later one fails at once, before anything is converted.
    void TakeTargets()
    {
        std::unordered_map<std::string, const std::string*> owners;
        for (const std::string& source : options_.sources) {
            std::string target = BatchTarget(options_.outputDir, source);
            const auto [owner, fresh] = owners.try_emplace(target, &source);
            if (fresh)
                jobs_.push_back({source, std::move(target)});
            else
                Fail(source, ErrorBoxText(target + " is already the target of " + *owner->second));
        }
    }

    // A file counts as done once its target is written; the target takes
    // its place when its group commits, which can still fail.
    void ConvertOne(const Job& job)
    {
        try {
            const std::size_t bytes = ConvertBitmapFile(job.source, options_.qualityText, job.target, targets_,
                                                        [this, &job](std::exception_ptr failure) {
                                                            if (failure)
                                                                FailCommitted(job.source, failure);
                                                        });
            progress_.Converted(bytes);
        } catch (...) {
            Fail(job.source, CurrentFailureText());
        }
    }

    void FailCommitted(const std::string& source, std::exception_ptr failure)
    {
        try {
            std::rethrow_exception(failure);
        } catch (...) {
            progress_.Failed(std::string(ProgramName) + ": " + source + ": " + CurrentFailureText(), true);
        }
    }

    void Fail(const std::string& source, const std::string& text)
    {
        progress_.Failed(std::string(ProgramName) + ": " + source + ": " + text);
    }

    const Options& options_;
    Progress progress_;
    std::vector<Job> jobs_;
    std::atomic<std::size_t> next_{0};
    // After progress_, which its reports reach, so that it goes first.
    TargetGroup targets_;
};

unsigned WorkerCount(const Options& options, std::size_t jobCount)
{
    unsigned workers = options.jobs ? options.jobs : std::thread::hardware_concurrency();
    if (workers == 0)
        workers = 1;
    return static_cast<unsigned>(std::min<std::size_t>(workers, jobCount));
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
    for (unsigned i = 1; i < WorkerCount(options, batch.JobCount()); ++i) {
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
