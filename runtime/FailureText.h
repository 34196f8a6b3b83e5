#pragma once

// What a failure says to the user, the one place that turns an exception
// into words: the default error box, the start-up failure box and the
// command-line converter all take their text from here.

#include <exception>
#include <string>

namespace ruvelt {

struct FailureDescription {
    // The class name as the start-up failure box names it: our own
    // exception's, "EOutOfMemory" for the standard allocation failure, the
    // readable type name of another standard exception, and "Exception" for
    // an object of no known type.
    std::string className = "Exception";
    // The message as raised, before any "." is added; empty for an object of
    // no known type.
    std::string message;
    // EAbort and its kin: the failure ends the command and shows nothing.
    bool silent = false;
    // Which check or which system call refused, for whoever shows more
    // than the message (libjpeg's own text for an EJPEG); empty when the
    // failure gives none. The window's boxes never show it.
    std::string reason;
};

// Any exception, unknown ones included; never throws past itself.
FailureDescription DescribeFailure(std::exception_ptr failure) noexcept;

// The text of the default error box for the failure: its message with the
// box's "." rule (ErrorBoxText).
std::string FailureText(std::exception_ptr failure);

} // namespace ruvelt
