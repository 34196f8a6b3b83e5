#include "cli/Batch.h"

#include "cli/Failure.h"
#include "cli/Report.h"
#include "cli/RunRecord.h"
#include "cli/ShardRule.h"
#include "cli/Sources.h"
#include "cli/System.h"
#include "imaging/Convert.h"
#include "runtime/Exception.h"
#include "runtime/FileWrite.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace ruvelt::cli {

namespace {

using Kind = SourceOutcome::Kind;

void Print(const std::string& text)
{
    WriteText(Channel::Error, text);
}

// What has been done so far, and its account on standard error. Not
// thread-safe: the batch holds its lock.
class Progress {
public:
    // total: the number of sources, when known beforehand.
    Progress(std::optional<std::size_t> total, bool terminal) : total_(total), terminal_(terminal) { Show(); }

    void Add(Kind kind, std::uint64_t bytes, const std::string& failureLine)
    {
        ++counts_[static_cast<std::size_t>(kind)];
        bytes_ += bytes;
        if (kind == Kind::Failed) {
            // The failure takes the progress line's place, which is drawn anew below it.
            Print((terminal_ ? "\r" + std::string(ClearToLineEnd) : std::string()) + failureLine + "\n");
        }
        Show();
    }

    // A file counted as converted that did not become one after all.
    void TakeBackConverted(std::uint64_t bytes)
    {
        --counts_[static_cast<std::size_t>(Kind::Converted)];
        bytes_ -= bytes;
    }

    // Ends the progress line with the summary; true when no file failed.
    bool Finish()
    {
        if (terminal_)
            Print("\n" + std::to_string(Count(Kind::Converted)) + " converted, " + std::to_string(Count(Kind::Skipped)) +
                  " skipped, " + std::to_string(Count(Kind::Failed)) + " failed\n");
        return Count(Kind::Failed) == 0;
    }

private:
    std::size_t Count(Kind kind) const { return counts_[static_cast<std::size_t>(kind)]; }

    void Show()
    {
        if (!terminal_)
            return;
        std::string line = "\r";
        line += std::to_string(Count(Kind::Converted) + Count(Kind::Skipped) + Count(Kind::Failed));
        if (total_) {
            line += '/';
            line += std::to_string(*total_);
        }
        line += " files, ";
        line += std::to_string(bytes_);
        line += " bytes written";
        Print(line);
    }

    const std::optional<std::size_t> total_;
    const bool terminal_;
    std::size_t counts_[3] = {};
    std::uint64_t bytes_ = 0;
};

// The targets taken so far and the sources that took them. For a walk of a
// single folder it only holds the targets of the folder being walked, since
// targets of different folders differ.
class TargetRegister {
public:
    explicit TargetRegister(bool perFolder) : perFolder_(perFolder) {}

    // The source that already took the target, or nothing when this one takes it.
    std::optional<std::string> Take(const BatchSource& source)
    {
        if (perFolder_ && source.beginsFolder)
            owners_.clear();
        const auto [owner, fresh] = owners_.try_emplace(source.target, source.name);
        if (fresh)
            return std::nullopt;
        return owner->second;
    }

private:
    const bool perFolder_;
    std::unordered_map<std::string, std::string> owners_;
};

// The sources of all shards and the number of this one's, from a walk ahead
// of the run's, when a second walk sees the same list.
struct ListedSources {
    SourceFingerprint all;
    std::size_t inShard = 0;
};

std::optional<ListedSources> ListSources(const Options& options, ShardRule rule)
{
    if (!SourceList::CanReadTwice(options))
        return std::nullopt;
    SourceList sources(options);
    ListedSources listed;
    while (std::optional<BatchSource> source = sources.Next())
        listed.inShard += rule.Takes(source->name, listed.all) ? 1 : 0;
    return listed;
}

class Batch {
public:
    Batch(const Options& options, SourceList& sources, Report* report, bool terminal)
        : options_(options),
          sources_(sources),
          report_(report),
          register_(sources.TargetsMeetOnlyInOneFolder()),
          rule_(options),
          listed_(report || terminal ? ListSources(options, rule_) : std::nullopt),
          progress_(listed_ ? std::optional(listed_->inShard) : std::nullopt, terminal)
    {
        if (report_)
            report_->WriteLine(RunLine(options_, listed_ ? std::optional(listed_->all) : std::nullopt));
    }

    // Takes the next source until none is left.
    void Work()
    {
        while (std::optional<BatchSource> source = NextSource())
            Convert(*source);
    }

    // True when no file failed and the report is whole.
    bool Finish()
    {
        // The last targets take their places first: their outcomes are the
        // last lines of the report and of the summary.
        targets_.Commit();
        const std::lock_guard lock(mutex_);
        bool whole = SameSourcesAsListed();
        if (report_)
            report_->WriteLine(EndLine(walked_));
        if (report_ && !report_->Close()) {
            Print(std::string(ProgramName) + ": " + options_.reportFile + ": " + ErrorBoxText(messages::StreamWrite) + "\n");
            whole = false;
        }
        return progress_.Finish() && whole;
    }

private:
    // A list that changed between the walk ahead and the run's own leaves
    // the report's first line wrong about the run.
    bool SameSourcesAsListed() const
    {
        if (!report_ || !listed_ || listed_->all.Text() == walked_.Text())
            return true;
        Print(std::string(ProgramName) + ": the sources changed during the run: " + std::to_string(listed_->all.Count()) +
              " listed at its start, " + std::to_string(walked_.Count()) + " walked\n");
        return false;
    }

    // The next source of this shard, all sources being judged for their
    // targets on the way. Two sources of one target would see the one to
    // finish last win unseen: the first keeps it, and each later one fails.
    std::optional<BatchSource> NextSource()
    {
        const std::lock_guard lock(mutex_);
        while (std::optional<BatchSource> source = sources_.Next()) {
            if (source->failure.empty())
                if (std::optional<std::string> owner = register_.Take(*source))
                    source->failure = source->target + " is already the target of " + *owner;
            source->index = ordinal_++;
            if (rule_.Takes(source->name, walked_))
                return source;
        }
        return std::nullopt;
    }

    // What a converted source's report line says, kept until its target
    // has taken its place.
    struct Written {
        BatchSource source;
        std::uint64_t bytesRead = 0;
        std::uint64_t bytesWritten = 0;
        double milliseconds = 0;
    };

    // A file counts as converted once its target is written; its outcome is
    // known when its group commits, which can still fail.
    void Convert(const BatchSource& source)
    {
        const auto start = std::chrono::steady_clock::now();
        SourceOutcome outcome{Kind::Failed, source.name, source.target, {}};
        outcome.index = source.index;
        if (!source.failure.empty()) {
            outcome.message = ErrorBoxText(source.failure);
        } else if (options_.update && IsUpToDate(source.name, source.target)) {
            outcome.kind = Kind::Skipped;
        } else {
            try {
                Write(source, start);
                return;
            } catch (...) {
                outcome.message = CurrentFailureText();
            }
        }
        outcome.milliseconds = MillisecondsSince(start);
        Add(outcome);
    }

    // With --update the target takes the source's modification time, read
    // before the source is, so that a source changed meanwhile is converted
    // again next time.
    void Write(const BatchSource& source, std::chrono::steady_clock::time_point start)
    {
        const std::optional<std::timespec> modificationTime =
            options_.update ? ModificationTime(source.name) : std::nullopt;
        const std::vector<std::uint8_t> stream = EncodeBitmapFile(source.name, options_.qualityText);
        CreateFolderOf(source.target);
        std::error_code ignored;
        const std::uintmax_t size = std::filesystem::file_size(PathFromName(source.name), ignored);
        const Written written{source, ignored ? 0 : size, stream.size(), MillisecondsSince(start)};
        // Counted first: a full group commits while it takes the target,
        // and this target's outcome may be known before Write returns.
        Count(Kind::Converted, stream.size());
        try {
            targets_.Write(
                source.target, stream,
                [this, written](std::exception_ptr failure) { Committed(written, failure); }, modificationTime);
        } catch (...) {
            const std::lock_guard lock(mutex_);
            progress_.TakeBackConverted(stream.size());
            throw;
        }
    }

    void Count(Kind kind, std::uint64_t bytes)
    {
        const std::lock_guard lock(mutex_);
        progress_.Add(kind, bytes, "");
    }

    void Committed(Written written, std::exception_ptr failure)
    {
        SourceOutcome outcome{Kind::Converted, written.source.name, written.source.target, {}};
        outcome.index = written.source.index;
        if (failure) {
            outcome.kind = Kind::Failed;
            outcome.message = FailureText(failure);
        } else {
            outcome.bytesRead = written.bytesRead;
            outcome.bytesWritten = written.bytesWritten;
        }
        outcome.milliseconds = written.milliseconds;
        const std::lock_guard lock(mutex_);
        if (report_)
            report_->Add(outcome);
        if (failure) {
            progress_.TakeBackConverted(written.bytesWritten);
            progress_.Add(Kind::Failed, 0, FailureLine(outcome));
        }
    }

    static std::string FailureText(std::exception_ptr failure)
    {
        try {
            std::rethrow_exception(failure);
        } catch (...) {
            return CurrentFailureText();
        }
    }

    static double MillisecondsSince(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    // A folder that cannot be made leaves the target's creation to fail
    // with its own message.
    static void CreateFolderOf(const std::string& target)
    {
        const std::filesystem::path folder = PathFromName(target).parent_path();
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::create_directories(folder, ignored);
    }

    void Add(const SourceOutcome& outcome)
    {
        const std::lock_guard lock(mutex_);
        if (report_)
            report_->Add(outcome);
        progress_.Add(outcome.kind, outcome.bytesWritten, outcome.kind == Kind::Failed ? FailureLine(outcome) : "");
    }

    static std::string FailureLine(const SourceOutcome& outcome)
    {
        return std::string(ProgramName) + ": " + outcome.source + ": " + outcome.message;
    }

    const Options& options_;
    SourceList& sources_;
    Report* const report_;
    std::mutex mutex_;
    TargetRegister register_;
    std::uint64_t ordinal_ = 0;
    ShardRule rule_;
    const std::optional<ListedSources> listed_;
    SourceFingerprint walked_; // every source the run's walk gave, of all shards
    Progress progress_;
    // After progress_ and report_, which its commits reach, so that it goes
    // first.
    TargetGroup targets_;
};

unsigned WorkerCount(const Options& options)
{
    return options.jobs ? options.jobs : ProcessorsAvailable();
}

} // namespace

int RunBatch(const Options& options)
{
    if (options.bySize && !SourceList::CanReadTwice(options)) {
        Print(std::string(ProgramName) + ": --by-size reads the list twice: a file, not a pipe\n");
        return 2;
    }
    std::optional<SourceList> sources;
    std::optional<Report> report;
    try {
        sources.emplace(options);
        if (!options.reportFile.empty())
            report.emplace(options.reportFile);
    } catch (...) {
        Print(std::string(ProgramName) + ": " + CurrentFailureText() + "\n");
        return 1;
    }
    Batch batch(options, *sources, report ? &*report : nullptr, StandardErrorIsTerminal());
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
