#include "cli/Batch.h"

#include "cli/ExitStatus.h"
#include "cli/Failure.h"
#include "cli/Messages.h"
#include "cli/Progress.h"
#include "cli/Report.h"
#include "cli/RunRecord.h"
#include "cli/ShardRule.h"
#include "cli/Sources.h"
#include "cli/System.h"
#include "imaging/conversion/Convert.h"
#include "imaging/conversion/Quality.h"
#include "runtime/Exception.h"
#include "runtime/FileWrite.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace ruvelt::cli {

namespace {

using Kind = SourceOutcome::Kind;

// The longest a written target waits for its name: a run cut off without
// warning keeps all it finished but its last seconds.
constexpr std::chrono::seconds kGroupWait{2};

void Print(const std::string& text)
{
    WriteText(Channel::Error, text);
}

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

bool Exists(const std::string& name)
{
    std::error_code ignored;
    return std::filesystem::exists(PathFromName(name), ignored);
}

class Batch {
public:
    Batch(const Options& options, SourceList& sources, Report* report, Progress::Display display)
        : options_(options),
          sources_(sources),
          report_(report),
          register_(sources.TargetsMeetOnlyInOneFolder()),
          own_(options),
          rule_(options),
          listed_(report || display.line ? ListSources(options, rule_) : std::nullopt),
          progress_(listed_ ? std::optional(listed_->inShard) : std::nullopt, display),
          targets_(kGroupWait)
    {
        if (report_)
            Record(RunLine(options_, listed_ ? std::optional(listed_->all) : std::nullopt));
    }

    // Takes the next source until none is left.
    void Work()
    {
        while (std::optional<BatchSource> source = NextSource())
            Convert(*source);
    }

    // --dry-run: each source that a run would convert, named with its
    // target on standard output; each that it would refuse before reading
    // it, as the run's failure line.
    void Plan()
    {
        while (std::optional<BatchSource> source = NextSource()) {
            if (!source->failure.empty())
                progress_.Failed(SourceLine(source->name, FailureTextOf(source->failure, source->reason)));
            else if (!Skips(*source))
                WriteText(Channel::Output, PlannedLine(source->name, source->target) + "\n");
        }
    }

    // The exit status (cli/ExitStatus.h). A run that was stopped names
    // the targets it wrote, but writes no last line to its report: it did
    // not finish.
    int Finish()
    {
        // The last targets take their places first: their outcomes are the
        // last lines of the report and of the summary.
        targets_.Commit();
        const std::lock_guard lock(mutex_);
        // A run that stopped early walked only part of the list.
        const bool cut = stopped_ || !ReportWhole();
        bool sound = cut || SameSourcesAsListed();
        if (stopped_)
            progress_.Say(std::string(kProgramName) + ": " + StopRequestName(stopped_) +
                          ": stopped before the end of the sources; what it converted is in place");
        if (report_ && !cut)
            Record(EndLine(walked_));
        if (report_) {
            report_->Close();
            sound = ReportWhole() && sound;
        }
        const bool noneFailed = progress_.Finish();
        return !sound || faults_ ? RunFault : noneFailed ? AllDone : SourcesRefused;
    }

private:
    // A list that changed between the walk ahead and the run's own leaves
    // the report's first line wrong about the run.
    bool SameSourcesAsListed() const
    {
        if (!report_ || !listed_ || listed_->all.Text() == walked_.Text())
            return true;
        Print(std::string(kProgramName) + ": the sources changed during the run: " + std::to_string(listed_->all.Count()) +
              " listed at its start, " + std::to_string(walked_.Count()) + " walked\n");
        return false;
    }

    // The next source of this shard, all sources being judged for their
    // targets on the way. Two sources of one target would see the one to
    // finish last win unseen: the first keeps it, and each later one fails.
    // A target that is one of the run's sources would replace a source
    // that is still to be read, or that was read as a bitmap.
    std::optional<BatchSource> NextSource()
    {
        if (Stopping())
            return std::nullopt;
        // A list read from a pipe may keep this thread waiting: targets are
        // committed meanwhile, under the other lock.
        const std::lock_guard lock(listMutex_);
        while (std::optional<BatchSource> source = sources_.Next()) {
            own_.Add(source->name);
            if (source->failure.empty()) {
                if (own_.Holds(source->target))
                    source->failure = TargetIsASource(source->target);
                else if (std::optional<std::string> owner = register_.Take(*source))
                    source->failure = AlreadyTargetOf(source->target, *owner);
            }
            source->index = ordinal_++;
            if (rule_.Takes(source->name, walked_))
                return source;
        }
        return std::nullopt;
    }

    // No more sources are taken after a request to stop, or once the
    // report lost a line, as it could not tell the rest of the run.
    bool Stopping()
    {
        const std::lock_guard lock(mutex_);
        if (StopRequested() && !stopped_)
            stopped_ = StopRequested();
        return stopped_ || !ReportWhole();
    }

    bool Skips(const BatchSource& source) const
    {
        return (options_.update && IsUpToDate(source.name, source.target)) ||
               (options_.noClobber && Exists(source.target));
    }

    // What a converted source's report line says, kept until its target
    // has taken its place.
    struct Written {
        BatchSource source;
        std::uint64_t bytesRead = 0;
        std::uint64_t bytesWritten = 0;
        BitmapShortfall shortfall;
        KeptMetadata metadata;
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
            outcome.message = FailureTextOf(source.failure, source.reason);
            outcome.runFault = source.runFault;
        } else if (Skips(source)) {
            outcome.kind = Kind::Skipped;
        } else {
            try {
                Write(source, start, outcome);
                return;
            } catch (...) {
                outcome.message = CurrentFailureText();
                outcome.runFault = IsFaultOfRun(std::current_exception());
            }
        }
        outcome.milliseconds = MillisecondsSince(start);
        Add(outcome);
    }

    // With --update the target takes the source's modification time, read
    // before the source is, so that a source changed meanwhile is converted
    // again next time. Returns without a target for an incomplete bitmap
    // under --strict, whose outcome then says so.
    void Write(const BatchSource& source, std::chrono::steady_clock::time_point start, SourceOutcome& refusal)
    {
        const std::optional<std::timespec> modificationTime =
            options_.update ? ModificationTime(source.name) : std::nullopt;
        const EncodedBitmap encoded =
            EncodeBitmapFile(source.name, {options_.qualityByte, options_.strict, options_.keepMetadata});
        if (encoded.refused) {
            refusal.message = ErrorBoxText(RefusedIncomplete(encoded.shortfall));
            refusal.shortfall = encoded.shortfall;
            refusal.milliseconds = MillisecondsSince(start);
            Add(refusal);
            return;
        }
        const std::vector<std::uint8_t>& stream = encoded.stream;
        CreateFolderOf(source.target);
        std::error_code ignored;
        const std::uintmax_t size = std::filesystem::file_size(PathFromName(source.name), ignored);
        const Written written{source,           ignored ? 0 : size, stream.size(), encoded.shortfall,
                              encoded.metadata, MillisecondsSince(start)};
        // Counted first: a full group commits while it takes the target,
        // and this target's outcome may be known before Write returns.
        Counted(written);
        try {
            targets_.Write(
                source.target, stream,
                [this, written](std::exception_ptr failure) { Committed(written, failure); }, modificationTime);
        } catch (...) {
            const std::lock_guard lock(mutex_);
            progress_.TakeBackConverted(written.bytesRead, written.bytesWritten, written.shortfall.Incomplete());
            throw;
        }
    }

    void Counted(const Written& written)
    {
        const std::lock_guard lock(mutex_);
        if (written.shortfall.Incomplete())
            progress_.Say(SourceWarning(written.source.name, WhatIsMissing(written.shortfall)));
        if (const std::string lost = MetadataNotKept(written.metadata); !lost.empty())
            progress_.Say(SourceWarning(written.source.name, lost));
        progress_.Converted(written.bytesRead, written.bytesWritten, written.shortfall.Incomplete());
    }

    void Committed(const Written& written, std::exception_ptr failure)
    {
        SourceOutcome outcome{Kind::Converted, written.source.name, written.source.target, {}};
        outcome.shortfall = written.shortfall;
        outcome.index = written.source.index;
        if (failure) {
            outcome.kind = Kind::Failed;
            outcome.message = FailureText(failure);
            outcome.runFault = IsFaultOfRun(failure);
        } else {
            outcome.bytesRead = written.bytesRead;
            outcome.bytesWritten = written.bytesWritten;
            outcome.metadata = written.metadata;
        }
        outcome.metadataKept = options_.keepMetadata;
        outcome.milliseconds = written.milliseconds;
        outcome.quality = EncoderQuality(options_.qualityByte);
        const std::lock_guard lock(mutex_);
        Record(outcome);
        if (failure) {
            progress_.TakeBackConverted(written.bytesRead, written.bytesWritten, written.shortfall.Incomplete());
            progress_.Failed(SourceLine(outcome.source, outcome.message));
        } else if (options_.verbose) {
            progress_.Say(VerboseLine(outcome.source, outcome.target, outcome.bytesRead, outcome.bytesWritten,
                                      outcome.milliseconds));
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

    void Add(SourceOutcome& outcome)
    {
        outcome.quality = EncoderQuality(options_.qualityByte);
        outcome.metadataKept = options_.keepMetadata;
        const std::lock_guard lock(mutex_);
        Record(outcome);
        if (outcome.kind == Kind::Failed)
            progress_.Failed(SourceLine(outcome.source, outcome.message));
        else
            progress_.Skipped();
    }

    // An outcome or a line of the run into the report, with the batch's
    // lock held; a failure of the run's own is noted too.
    template <typename Line>
    void Record(const Line& line)
    {
        if constexpr (std::is_same_v<Line, SourceOutcome>)
            faults_ = faults_ || (line.kind == Kind::Failed && line.runFault);
        if (!report_)
            return;
        const bool whole = report_->Fault().empty();
        if constexpr (std::is_same_v<Line, SourceOutcome>)
            report_->Add(line);
        else
            report_->WriteLine(line);
        if (whole && !report_->Fault().empty())
            progress_.Say(std::string(kProgramName) + ": " + options_.reportFile + ": " + report_->Fault());
    }

    // The report has taken every line so far.
    bool ReportWhole() const { return !report_ || report_->Fault().empty(); }

    const Options& options_;
    SourceList& sources_;
    Report* const report_;
    std::mutex mutex_;     // the report, the progress, the run's outcome
    std::mutex listMutex_; // the sources, and what is judged as they come
    TargetRegister register_;
    OwnSources own_;
    std::uint64_t ordinal_ = 0;
    ShardRule rule_;
    const std::optional<ListedSources> listed_;
    SourceFingerprint walked_; // every source the run's walk gave, of all shards
    Progress progress_;
    bool faults_ = false; // a failure was the run's, not its source's
    int stopped_ = 0;     // the request to stop that ended the taking of sources
    // After progress_ and report_, which its commits reach, so that it goes
    // first.
    TargetGroup targets_;
};

unsigned WorkerCount(const Options& options)
{
    return options.jobs ? options.jobs : ProcessorsAvailable();
}

// --verbose's first line: "4 jobs at a time (the processors it may use)".
std::string JobsLine(const Options& options)
{
    const unsigned jobs = WorkerCount(options);
    return std::to_string(jobs) + (jobs == 1 ? " job" : " jobs") + " at a time (" +
           (options.jobs ? "--jobs" : "the processors it may use") + ")";
}

// The progress line only on a terminal, and neither it nor the summary
// with --quiet; --verbose shows the summary wherever standard error goes.
Progress::Display DisplayFor(const Options& options)
{
    const bool terminal = StandardErrorIsTerminal();
    if (options.quiet || options.dryRun)
        return {};
    return {terminal, terminal || options.verbose};
}

} // namespace

int RunBatch(const Options& options)
{
    if (options.bySize && !SourceList::CanReadTwice(options)) {
        Print(std::string(kProgramName) + ": --by-size reads the list twice: a file, not a pipe\n");
        return BadCommandLine;
    }
    std::optional<SourceList> sources;
    std::optional<Report> report;
    try {
        sources.emplace(options);
        if (!options.reportFile.empty())
            report.emplace(options.reportFile, options.appendReport);
    } catch (...) {
        Print(std::string(kProgramName) + ": " + CurrentFailureText() + "\n");
        return RunFault;
    }
    // A batch stops between sources when asked to, so that it ends with its
    // targets named and its temporary files gone; a single conversion ends
    // at once, as it always has.
    TakeStopRequests();
    Batch batch(options, *sources, report ? &*report : nullptr, DisplayFor(options));
    if (options.dryRun) {
        batch.Plan();
        return batch.Finish();
    }
    if (options.verbose)
        Print(std::string(kProgramName) + ": " + JobsLine(options) + "\n");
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
    return batch.Finish();
}

} // namespace ruvelt::cli
