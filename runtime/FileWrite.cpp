#include "runtime/FileWrite.h"

#include "runtime/system/Staging.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace ruvelt {

namespace {

// Targets a group holds before it commits them: each holds an open file,
// and a batch should not come near the limit of open files.
constexpr std::size_t kGroupLimit = 128;

struct Pending {
    std::unique_ptr<system::StagedTarget> target;
    TargetGroup::Done done;
    std::exception_ptr failure;
};

// The contents first: when one sync of a file system covers many files it
// is used, else each file is synced.
void SyncContents(std::vector<Pending>& targets)
{
    std::map<std::uint64_t, std::vector<Pending*>> byFileSystem;
    for (Pending& pending : targets) {
        if (const auto fileSystem = pending.target->FileSystem())
            byFileSystem[*fileSystem].push_back(&pending);
    }
    for (auto& [fileSystem, members] : byFileSystem) {
        if (members.size() > 1 && members.front()->target->SyncFileSystem())
            continue;
        for (Pending* pending : members) {
            try {
                pending->target->Sync();
            } catch (...) {
                pending->failure = std::current_exception();
            }
        }
    }
}

// Then the names, and then each folder whose entries changed, once.
void PublishAndSyncFolders(std::vector<Pending>& targets)
{
    std::map<std::string, std::vector<Pending*>> byFolder;
    for (Pending& pending : targets) {
        if (pending.failure)
            continue;
        try {
            pending.target->Publish();
        } catch (...) {
            pending.failure = std::current_exception();
            continue;
        }
        const std::string folder = pending.target->ChangedFolder();
        if (!folder.empty())
            byFolder[folder].push_back(&pending);
    }
    for (auto& [folder, members] : byFolder) {
        try {
            system::SyncFolder(folder);
        } catch (...) {
            for (Pending* pending : members)
                pending->failure = std::current_exception();
        }
    }
}

} // namespace

struct TargetGroup::State {
    using Clock = std::chrono::steady_clock;

    std::mutex pendingMutex;
    std::vector<Pending> pending;
    // Groups taken out of pending whose commit has not ended yet, their
    // callbacks included: Commit waits for them.
    std::size_t committing = 0;
    std::condition_variable committed;
    Clock::time_point firstPending; // when the first of pending was written
    std::set<std::string> folders;  // those written into, swept of strays
    // One commit at a time, so that at most one target's name is between
    // its temporary name and its own.
    std::mutex commitMutex;
    std::condition_variable_any pendingChanged;
    // Last, so that it stops before the rest goes.
    std::jthread committer;

    // Takes the pending targets for a commit, with pendingMutex held.
    std::vector<Pending> TakePending()
    {
        std::vector<Pending> taken;
        taken.swap(pending);
        committing += taken.empty() ? 0 : 1;
        return taken;
    }

    // Commits targets that TakePending gave.
    void CommitTargets(std::vector<Pending> targets)
    {
        if (targets.empty())
            return;
        {
            const std::lock_guard lock(commitMutex);
            SyncContents(targets);
            PublishAndSyncFolders(targets);
        }
        for (Pending& target : targets)
            target.done(target.failure);
        const std::lock_guard lock(pendingMutex);
        --committing;
        committed.notify_all();
    }

    // Whether this is the first target the group writes into its folder.
    bool FirstInFolder(const std::string& fileName)
    {
        const std::lock_guard lock(pendingMutex);
        return folders.insert(system::FolderPrefix(fileName)).second;
    }

    // The committer's work: the targets that waited longestWait, as they
    // come of age.
    void CommitWhenDue(std::stop_token stop, std::chrono::milliseconds longestWait)
    {
        std::unique_lock lock(pendingMutex);
        while (!stop.stop_requested()) {
            if (pending.empty()) {
                pendingChanged.wait(lock, stop, [this] { return !pending.empty(); });
                continue;
            }
            pendingChanged.wait_until(lock, stop, firstPending + longestWait, [] { return false; });
            // A full group may have been committed meanwhile.
            if (pending.empty() || Clock::now() < firstPending + longestWait)
                continue;
            std::vector<Pending> aged = TakePending();
            lock.unlock();
            CommitTargets(std::move(aged));
            lock.lock();
        }
    }
};

TargetGroup::TargetGroup() : state_(std::make_unique<State>()) {}

TargetGroup::TargetGroup(std::chrono::milliseconds longestWait) : TargetGroup()
{
    state_->committer =
        std::jthread([state = state_.get(), longestWait](std::stop_token stop) { state->CommitWhenDue(stop, longestWait); });
}

TargetGroup::~TargetGroup() = default;

void TargetGroup::Write(const std::string& fileName, std::span<const std::uint8_t> data, Done done,
                        std::optional<std::timespec> modificationTime)
{
    if (state_->FirstInFolder(fileName))
        system::RemoveStrayTemporaries(system::FolderPrefix(fileName));
    Pending written{system::Stage(fileName, data, modificationTime), std::move(done), nullptr};
    std::vector<Pending> full;
    {
        const std::lock_guard lock(state_->pendingMutex);
        if (state_->pending.empty()) {
            state_->firstPending = State::Clock::now();
            state_->pendingChanged.notify_all();
        }
        state_->pending.push_back(std::move(written));
        if (state_->pending.size() >= kGroupLimit)
            full = state_->TakePending();
    }
    state_->CommitTargets(std::move(full));
}

void TargetGroup::Commit()
{
    std::vector<Pending> all;
    {
        const std::lock_guard lock(state_->pendingMutex);
        all = state_->TakePending();
    }
    state_->CommitTargets(std::move(all));
    // A group another thread took may still be on its way.
    std::unique_lock lock(state_->pendingMutex);
    state_->committed.wait(lock, [this] { return state_->committing == 0; });
}

void WriteWholeFile(const std::string& fileName, std::span<const std::uint8_t> data)
{
    TargetGroup group;
    std::exception_ptr failure;
    group.Write(fileName, data, [&failure](std::exception_ptr outcome) { failure = std::move(outcome); });
    group.Commit();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace ruvelt
