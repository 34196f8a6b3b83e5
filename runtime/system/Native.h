#pragma once

// The system's primitives: the calls below which nothing in the program
// calls the operating system. One implementation per platform, in
// runtime/system/posix/ and runtime/system/windows/; each does one call (or
// the few calls that make one operation there) and reports how it went. The
// loops and policies over them (read to the end, write it all, temporary
// names and their retry) are written once, in the portable files of
// runtime/system/. Nothing above runtime/system/ includes this header: the
// concern headers beside it (Files.h, Console.h, Folders.h ...) are the
// layer's interface.
//
// Names are UTF-8 here as everywhere in the program. Every primitive that
// takes a name gives it to the system in the system's own spelling; on
// Windows that is UTF-16, with the long-path prefix where the name is too
// long for the system's classic limit (windows/SystemNames.cpp, the one
// place that knows it).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ruvelt::system {

// A descriptor or a HANDLE. Both systems' "no handle" is -1
// (INVALID_HANDLE_VALUE on Windows).
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

// What the system said of the last call that failed on this thread, as
// its own words ("Permission denied"), without a closing full stop.
std::string LastSystemReason();

// Closes the handle; false when the system reports a fault (a full disk
// can show first there).
bool CloseNative(NativeHandle handle);

// Why a file that opened is refused for reading: it is no regular file (a
// device, a pipe), which no system call reports.
inline constexpr std::string_view kNotRegularFile = "not a regular file";

// Opens a regular file for reading only, without blocking: kNoHandle for
// anything else (a folder, a device, a pipe) or a file that cannot be read,
// with why in reason (the system's words, or kNotRegularFile). Windows lets
// nobody write the file while it is open.
NativeHandle OpenForReading(const std::string& name, std::uint64_t& size, std::string& reason);

// One read at position: the bytes read, 0 at the end of the file, -1 on a
// fault. An interrupted call is retried inside.
std::ptrdiff_t ReadSomeAt(NativeHandle file, std::uint64_t position, void* buffer, std::size_t count);

// One write at the file's position: the bytes written or -1 on a fault. A
// write that takes nothing of a count that is not 0 is a failure too, which
// no system call reports: its reason is kWroteNothing.
inline constexpr std::string_view kWroteNothing = "the system wrote nothing";
std::ptrdiff_t WriteSome(NativeHandle file, const void* data, std::size_t count);

// Opens a file for reading and writing, creating it when missing, without
// changing what it holds: kNoHandle on failure. Others may open it too.
NativeHandle OpenForUpdating(const std::string& name);

// Holds the whole file for this handle alone, against every other holder,
// without waiting: Taken; Refused when another holds it; NotKept when the
// file system keeps no such holds (it then holds nothing).
enum class FileHold { Taken, Refused, NotKept };
FileHold HoldFile(NativeHandle file);

// The file's size, or -1 on a fault.
std::int64_t FileSize(NativeHandle file);

// One write at position: counts as for WriteSome.
std::ptrdiff_t WriteSomeAt(NativeHandle file, std::uint64_t position, const void* data, std::size_t count);

// Cuts the file to size bytes; false on a fault.
bool CutFile(NativeHandle file, std::uint64_t size);

// Makes the file's contents durable; false on a fault (a full disk of a
// file system that writes late, as NFS does).
bool SyncFile(NativeHandle file);

// One read of standard input, one write of standard output, as bytes:
// counts as for files.
std::ptrdiff_t ReadStandardInputSome(void* buffer, std::size_t count);
std::ptrdiff_t WriteStandardOutputSome(const void* data, std::size_t count);

// Whether standard error is a terminal (a console on Windows).
bool StandardErrorIsInteractive();

// Text for a console, where a console must be given characters rather
// than bytes (Windows): 1 when written whole, 0 when not, -1 when the
// stream is no such console and takes bytes. error selects standard error.
int WriteToConsole(bool error, std::string_view text);

// The processors this process is held to, 0 when the system does not say.
unsigned ProcessorsHeld();

// The processors a CPU quota lets this process use at once, rounded up (a
// quota of 1.5 processors allows 2), 0 when there is none: on Linux a
// control group's (cgroup v2 cpu.max, v1 cpu.cfs_quota_us over
// cpu.cfs_period_us), as docker --cpus and Kubernetes set them.
unsigned ProcessorsQuota();

// This process's number, for names no other process makes.
unsigned long ProcessNumber();

// This machine's name as the system gives it ("node7"), empty when it does
// not say: with the process's number it names a process among the hosts
// that share a folder.
std::string HostName();

// Whether a process of that number runs on this machine now (another
// user's included); true when the system does not say, so that nothing of
// a process that may be alive is taken.
bool ProcessRuns(unsigned long process);

// Removes a file; false with the system's reason left for LastSystemReason.
bool RemoveFile(const std::string& name);

// Where a name's last component begins: after its last separator ("/";
// on Windows "\" or "/", or a drive's colon, "C:name" being in drive C's
// current folder). The part before it is the folder part, as written.
std::size_t FolderPartLength(std::string_view name);

// Whether the program gets a command line's wildcards as typed (Windows,
// where the shell leaves them to the program) rather than expanded.
bool ShellLeavesWildcards();

// name in the one case the file system compares names in, a character an
// element; where names are compared as they are, their characters.
std::u32string FoldedName(const std::string& name);

} // namespace ruvelt::system
