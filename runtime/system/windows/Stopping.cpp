// Requests to stop through the console's control handler, which the
// system calls on a thread of its own. Ctrl+C and Ctrl+Break are only
// noted. For the console's closing, a log-off or a shutdown the system
// ends the process as soon as the handler returns (and after a few seconds
// whatever it does), so the handler waits there for the run to finish its
// cleaning up, which EndAsRequested tells it.

#include "runtime/system/Stopping.h"

#include <atomic>

#include <windows.h>

namespace ruvelt::system {

namespace {

std::atomic<int> requested{0};
// Set by EndAsRequested once the run has cleaned up.
HANDLE cleanedUp = nullptr;
// What a process ended by Ctrl+C returns (STATUS_CONTROL_C_EXIT).
constexpr UINT kControlCExit = 0xC000013A;
// The system allows five seconds after a close before it ends the process.
constexpr DWORD kCloseWait = 4500;

BOOL WINAPI NoteRequest(DWORD event)
{
    int none = 0;
    const bool first = requested.compare_exchange_strong(none, static_cast<int>(event) + 1);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        // A second Ctrl+C ends the process at once, as if none were taken.
        if (!first)
            ::ExitProcess(kControlCExit);
        return TRUE;
    }
    ::WaitForSingleObject(cleanedUp, kCloseWait);
    return TRUE;
}

} // namespace

void TakeStopRequests()
{
    cleanedUp = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(NoteRequest, TRUE);
}

int StopRequested()
{
    return requested.load();
}

std::string StopRequestName(int request)
{
    switch (request - 1) {
    case CTRL_C_EVENT:
        return "Ctrl+C";
    case CTRL_BREAK_EVENT:
        return "Ctrl+Break";
    case CTRL_CLOSE_EVENT:
        return "the console's closing";
    case CTRL_LOGOFF_EVENT:
        return "the log-off";
    case CTRL_SHUTDOWN_EVENT:
        return "the shutdown";
    }
    return "console event " + std::to_string(request - 1);
}

void EndAsRequested(int)
{
    if (cleanedUp)
        ::SetEvent(cleanedUp);
    ::ExitProcess(kControlCExit);
}

} // namespace ruvelt::system
