#pragma once

// What writing a target needs of the system, in the stages that
// runtime/FileWrite.cpp puts in order: write the new contents where the
// target's name does not see them yet, make them durable, give them the name,
// make the name durable. FileWritePosix.cpp and windows/FileWrite.cpp
// implement it; what both share is here and in FileWrite.cpp.

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace ruvelt::filewrite {

// One target, written but not yet durable. Dropping it before Publish
// leaves the old target as it was (or no file) and removes what was written,
// except for a target written in place, whose new contents are already
// there.
class StagedTarget {
public:
    virtual ~StagedTarget() = default;

    // The file system that holds it, to sync many targets there at once;
    // nothing when it needs no sync at all (a device or FIFO).
    virtual std::optional<std::uint64_t> FileSystem() const = 0;
    // Makes its contents durable by itself. Throws EWriteError.
    virtual void Sync() = 0;
    // Gives it the target's name, where it has not got it already. Throws
    // EFCreateError.
    virtual void Publish() = 0;
    // The folder whose entry Publish changed, to be synced afterwards; empty
    // when it changed none.
    virtual std::string ChangedFolder() const = 0;
    // Makes durable everything written on the file system that holds it,
    // when the system offers that as one operation that is trusted there;
    // false when each file must be synced by itself (a failure included:
    // Sync then tells which file it was).
    virtual bool SyncFileSystem() = 0;
};

// A device (or FIFO), already written where it stands: nothing to sync or
// name.
std::unique_ptr<StagedTarget> WrittenDevice();

// Writes data for fileName as runtime/FileWrite.h describes, choosing
// between a new file and the old one in place, and gives the written file
// modificationTime, where there is one, before Sync makes it durable.
// Throws EFCreateError and EWriteError.
std::unique_ptr<StagedTarget> Stage(const std::string& fileName, std::span<const std::uint8_t> data,
                                    std::optional<std::timespec> modificationTime);

// Makes a folder's entries durable. Throws EWriteError.
void SyncFolder(const std::string& folder);

} // namespace ruvelt::filewrite
