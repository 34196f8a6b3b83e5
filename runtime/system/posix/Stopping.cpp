// Requests to stop through POSIX signals. The handler only notes the
// signal (all it may do there), and gives the signal back its default
// action, so that a second one ends the process at once.

#include "runtime/system/Stopping.h"

#include <atomic>
#include <csignal>

#include <signal.h>
#include <unistd.h>

namespace ruvelt::system {

namespace {

std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler writes it");

constexpr int kTaken[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void NoteRequest(int signal)
{
    int none = 0;
    requested.compare_exchange_strong(none, signal);
}

} // namespace

void TakeStopRequests()
{
    struct sigaction action {};
    action.sa_handler = NoteRequest;
    sigemptyset(&action.sa_mask);
    // Interrupted calls go on: the request is seen between sources.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signal : kTaken) {
        // A signal ignored when the program started (nohup's SIGHUP) stays so.
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

int StopRequested()
{
    return requested.load();
}

std::string StopRequestName(int request)
{
    switch (request) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    }
    return "signal " + std::to_string(request);
}

void EndAsRequested(int request)
{
    ::signal(request, SIG_DFL);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, request);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(request);
    // Where the signal did not end it after all.
    ::_exit(128 + request);
}

} // namespace ruvelt::system
