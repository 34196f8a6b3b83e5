#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace ruvelt {

// Creates the file fileName, replacing any file of that name, writes all of
// data to it and closes it. When it returns, the new contents and the name
// are on the disk: a power cut afterwards keeps them, one before leaves the
// old file (or none) under the name, never a partial one.
//
// A regular file is written into a new file in the same folder that then
// takes the target's place, so a failed write leaves an existing target as it
// was. The new file is given the old one's permission bits, owner, group,
// extended attributes and access control lists first. Where that would lose
// something, the old file is written in place instead: when it has other hard
// links, when its owner and group cannot be given to a new file, or when the
// folder refuses a new file while the file itself may be written. In place,
// the whole new length is reserved before the first byte changes, so a full
// disk fails with the old contents as they were. A symbolic link is followed
// and stays; a device or FIFO is written into directly.
//
// Failures: EFCreateError "Cannot create file NAME" when the file cannot be
// created (a missing folder, a folder of that name, no permission, a file
// without any write permission bit, a FIFO without a reader);
// EWriteError "Stream write error" when the file takes fewer bytes than
// given (a full disk) or the disk reports a fault while it is synced.
void WriteWholeFile(const std::string& fileName, std::span<const std::uint8_t> data);

// Many targets written as WriteWholeFile writes one, but made durable
// together, which costs a batch one sync of each file system instead of two
// syncs a file: Write leaves each new file written but not yet named; when
// the group is full, when its first target has waited a while (a group
// made with such a while), and at Commit, all of them are synced at once,
// then each takes its name, then each folder is synced once. Until then an
// existing target is as it was. Safe to use from several threads.
//
// The first time a group writes into a folder, it removes the temporary
// files that cut-off runs left there (runtime/system/Staging.h's
// RemoveStrayTemporaries).
class TargetGroup {
public:
    // Called once for each target written, from the thread that commits it:
    // no exception when the target is in place and durable, otherwise the
    // failure, for which the target is as it was.
    using Done = std::function<void(std::exception_ptr)>;

    TargetGroup();
    // With a while: no target waits much longer than that for its name,
    // so that a run cut off without warning (kill -9, a power cut) keeps
    // all but its last moments' targets. The group's own thread commits
    // them, and done may be called from it.
    explicit TargetGroup(std::chrono::milliseconds longestWait);
    // Targets not yet committed are dropped; they keep their old contents.
    ~TargetGroup();
    TargetGroup(const TargetGroup&) = delete;
    TargetGroup& operator=(const TargetGroup&) = delete;

    // Writes data for fileName and calls done when it is committed. A
    // failure found while writing is thrown at once, with the messages of
    // WriteWholeFile, and done is not called. With a modification time, the
    // new contents carry it from the moment the name shows them, and it is
    // made durable with them; a file system that refuses it leaves the time
    // of the writing (a device or FIFO has none to set).
    void Write(const std::string& fileName, std::span<const std::uint8_t> data, Done done,
               std::optional<std::timespec> modificationTime = std::nullopt);

    // Commits every target written so far, and returns once each of them
    // is committed and its done has returned, whichever thread commits it.
    void Commit();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace ruvelt
