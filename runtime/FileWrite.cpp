#include "runtime/FileWrite.h"

#include "runtime/FileWriteSystem.h"

#include "runtime/Exception.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace ruvelt {

namespace filewrite {

namespace {

class Device final : public StagedTarget {
public:
    std::optional<std::uint64_t> FileSystem() const override { return std::nullopt; }
    void Sync() override {}
    void Publish() override {}
    std::string ChangedFolder() const override { return {}; }
    bool SyncFileSystem() override { return false; }
};

} // namespace

std::unique_ptr<StagedTarget> WrittenDevice()
{
    return std::make_unique<Device>();
}

} // namespace filewrite

namespace {

// Targets a group holds before it commits them: each holds an open file,
// and a batch should not come near the limit of open files.
constexpr std::size_t GroupLimit = 128;

struct Pending {
    std::unique_ptr<filewrite::StagedTarget> target;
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
            filewrite::SyncFolder(folder);
        } catch (...) {
            for (Pending* pending : members)
                pending->failure = std::current_exception();
        }
    }
}

} // namespace

struct TargetGroup::State {
    std::mutex pendingMutex;
    std::vector<Pending> pending;
    // One commit at a time, so that at most one target's name is between
    // its temporary name and its own.
    std::mutex commitMutex;

    void CommitTargets(std::vector<Pending> targets)
    {
        if (targets.empty())
            return;
        {
            const std::lock_guard lock(commitMutex);
            SyncContents(targets);
            PublishAndSyncFolders(targets);
        }
        for (Pending& committed : targets)
            committed.done(committed.failure);
    }
};

TargetGroup::TargetGroup() : state_(std::make_unique<State>()) {}

TargetGroup::~TargetGroup() = default;

void TargetGroup::Write(const std::string& fileName, std::span<const std::uint8_t> data, Done done,
                        std::optional<std::timespec> modificationTime)
{
    Pending written{filewrite::Stage(fileName, data, modificationTime), std::move(done), nullptr};
    std::vector<Pending> full;
    {
        const std::lock_guard lock(state_->pendingMutex);
        state_->pending.push_back(std::move(written));
        if (state_->pending.size() >= GroupLimit)
            full.swap(state_->pending);
    }
    state_->CommitTargets(std::move(full));
}

void TargetGroup::Commit()
{
    std::vector<Pending> all;
    {
        const std::lock_guard lock(state_->pendingMutex);
        all.swap(state_->pending);
    }
    state_->CommitTargets(std::move(all));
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
