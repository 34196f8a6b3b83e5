#pragma once

// A file of lines with one writer, such as the converter's report: a run
// holds it from opening to closing, and each line is in it whole or not at
// all.
//
// Holding: a second writer of the same file, in this process or another,
// on this machine or (where the file system carries locks, as NFS does)
// another one, is refused before the file changes; a file system that
// keeps no locks holds nothing. Whole lines: a line the file takes only in
// part (a full disk) is cut back off at once, so that a reader never sees
// half a line, and the failure is thrown.

#include "runtime/system/Handle.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ruvelt::system {

// The reason given when another writer holds the file.
inline constexpr std::string_view kHeldByAnotherWriter = "another run is writing it";

class LineFile {
public:
    enum class Start {
        Empty, // the lines it held are dropped
        Kept,  // lines are added after them (and after the last whole one)
    };

    // Opens or creates name for writing. Fails with EFCreateError "Cannot
    // create file NAME" and the system's reason, or kHeldByAnotherWriter.
    LineFile(const std::string& name, Start start);

    // Adds line, which ends in "\n", at the end. Fails with EWriteError
    // "Stream write error" and the system's reason ("No space left on
    // device") when the file did not take it whole; the file is then as it
    // was before.
    void Append(std::string_view line);

    // Makes the lines durable and closes the file. Fails with EWriteError.
    void Close();

private:
    std::string name_;
    Handle file_;
    std::uint64_t size_ = 0; // where the next line goes
};

} // namespace ruvelt::system
