#pragma once

// Requests to stop a run from outside: SIGTERM (a scheduler's cancel, a
// container's stop), SIGINT (Ctrl+C), SIGHUP (the terminal gone); on
// Windows Ctrl+C, Ctrl+Break and the console's closing (and a log-off or
// shutdown). Taken, such a request no longer ends the process where it
// stands, which would leave half-written files behind: it is noted, the
// program finishes what it is doing and cleans up, and the entry point
// then ends the process as the request would have (runtime/system/Entry.h).
// A second request ends the process at once.

#include <string>

namespace ruvelt::system {

// From now on, a request is noted instead of ending the process.
void TakeStopRequests();

// The request that came, 0 for none: the signal's number; on Windows the
// console event's number plus one. Safe from any thread.
int StopRequested();

// "SIGTERM", "SIGINT", "SIGHUP"; "Ctrl+C", "Ctrl+Break", "the console's
// closing" on Windows.
std::string StopRequestName(int request);

// Ends the process as the request would have: the signal's own way (a
// parent sees it killed by the signal: a shell's 128 + its number), on
// Windows with the status a Ctrl+C gives, 0xC000013A.
[[noreturn]] void EndAsRequested(int request);

} // namespace ruvelt::system
