#pragma once

// What writing a target needs of the system, in the stages that
// runtime/FileWrite.cpp puts in order: write the new contents where the
// target's name does not see them yet, make them durable, give them the name,
// make the name durable. posix/Staging.cpp and windows/Staging.cpp hold
// each system's way of doing the stages; what both share (the target's
// checks, writing it all, temporary names and their retry) is written once
// in Staging.cpp.

#include "runtime/system/Native.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace ruvelt::system {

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

// Writes data for fileName as runtime/FileWrite.h describes, choosing
// between a new file and the old one in place, and gives the written file
// modificationTime, where there is one, before Sync makes it durable.
// Throws EFCreateError and EWriteError. A name that ends in a separator
// names no file.
std::unique_ptr<StagedTarget> Stage(const std::string& fileName, std::span<const std::uint8_t> data,
                                    std::optional<std::timespec> modificationTime);

// Makes a folder's entries durable. Throws EWriteError.
void SyncFolder(const std::string& folder);

// --- For each system's stages ---------------------------------------------

// Stage for each system, for a name that may name a file.
std::unique_ptr<StagedTarget> StageOnSystem(const std::string& fileName, std::span<const std::uint8_t> data,
                                            std::optional<std::timespec> modificationTime);

// A device (or FIFO), already written where it stands: nothing to sync or
// name.
std::unique_ptr<StagedTarget> WrittenDevice();

// Writes all of data at the file's position; EWriteError when the file
// takes fewer bytes (a full disk).
void WriteAll(NativeHandle file, std::span<const std::uint8_t> data);

// The folder that holds fileName, as written, ending in its separator
// (empty for the current folder).
std::string FolderPrefix(const std::string& fileName);

// How one try at making a file by a temporary name went.
enum class Attempt { Made, NameTaken, Failed };

// Tries fresh temporary names ".ruvelt-HOST-PROCESS-TIME-N.tmp" in the
// folder of folderPrefix while the name is taken, a hundred at most; the
// name of the last try in name, empty unless it was made. HOST is this
// machine's name (its letters, digits, "." and "_" for anything else),
// PROCESS this process's number, TIME the seconds since 1970 when it was
// made and N a count of this process's names: enough for a later run on
// any host that shares the folder to tell whether the file's run can still
// be at work.
bool WithTemporaryName(const std::string& folderPrefix, std::string& name,
                       const std::function<Attempt(const std::string&)>& attempt);

// How long a run on another machine may hold a temporary file: far longer
// than a run takes to write a target and give it its name.
inline constexpr long long kForeignTemporaryAge = 60 * 60;

// Removes the temporary files that runs which were cut off (killed, a
// power cut) left in the folder of folderPrefix: those of this machine
// whose process no longer runs, and those of another machine that are
// older than kForeignTemporaryAge by their name. A live run's file is never
// taken; whatever cannot be listed or removed is left for a later run.
void RemoveStrayTemporaries(const std::string& folderPrefix);

} // namespace ruvelt::system
