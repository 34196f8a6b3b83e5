#pragma once

// The program's failures: the exception classes, and the one table of the
// failures it raises, each with its class and the text the user sees.
//
// A failure may also carry a reason: which check refused ("bit count 3 with
// BI_RGB") or what the system said ("Permission denied"). The window's boxes
// show the text alone, as they always have; the command-line converter adds
// the reason in parentheses. Everything is raised through Raise, so a text
// is written once, here.

#include <exception>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace ruvelt {

// Every failure the program reports is an Exception carrying the message the
// user sees. The families below let a caller catch, say, every stream failure
// or every invalid picture at once.
class Exception : public std::exception {
public:
    explicit Exception(std::string message, std::string reason = {})
        : message_(std::move(message)), reason_(std::move(reason))
    {
    }

    const std::string& Message() const noexcept { return message_; }
    // Which check or which system call refused, for whoever shows more than
    // the message; empty when there is nothing to add.
    const std::string& Reason() const noexcept { return reason_; }
    const char* what() const noexcept override { return message_.c_str(); }
    // The class name as the start-up failure box names it.
    virtual const char* ClassName() const noexcept { return "Exception"; }

private:
    std::string message_;
    std::string reason_;
};

#define RUVELT_EXCEPTION(Name, Base)                                       \
    class Name : public Base {                                             \
    public:                                                                \
        using Base::Base;                                                  \
        const char* ClassName() const noexcept override { return #Name; } \
    }

// Silent failure: ends a command without any message.
RUVELT_EXCEPTION(EAbort, Exception);

RUVELT_EXCEPTION(EInvalidGraphic, Exception);
// libjpeg's failure: the message names libjpeg's message code, as the window
// shows it; the reason is libjpeg's own text for it.
RUVELT_EXCEPTION(EJPEG, EInvalidGraphic);

RUVELT_EXCEPTION(EStreamError, Exception);
RUVELT_EXCEPTION(EFileStreamError, EStreamError);
RUVELT_EXCEPTION(EFOpenError, EFileStreamError);
RUVELT_EXCEPTION(EFCreateError, EFileStreamError);
RUVELT_EXCEPTION(EFilerError, EStreamError);
RUVELT_EXCEPTION(EReadError, EFilerError);
RUVELT_EXCEPTION(EWriteError, EFilerError);

RUVELT_EXCEPTION(EOSError, Exception);
RUVELT_EXCEPTION(EWin32Error, EOSError);

RUVELT_EXCEPTION(EOutOfMemory, Exception);
RUVELT_EXCEPTION(EOutOfResources, EOutOfMemory);

RUVELT_EXCEPTION(EConvertError, Exception);

#undef RUVELT_EXCEPTION

// The failure table: name, class, text. In a text, each %s or %d is a field,
// filled in order from the fields the raise gives (%d is a number, given as
// its decimal digits).
#define RUVELT_FAILURES(X)                                                              \
    X(StreamRead, EReadError, "Stream read error")                                     \
    X(StreamWrite, EWriteError, "Stream write error")                                  \
    X(CannotOpenFile, EFOpenError, "Cannot open file %s")                              \
    X(CannotCreateFile, EFCreateError, "Cannot create file %s")                        \
    X(OutOfMemory, EOutOfMemory, "Out of memory")                                      \
    X(OutOfResources, EOutOfResources, "Out of system resources")                      \
    X(MemoryStreamGrow, EStreamError, "Out of memory while expanding memory stream")   \
    X(UnknownExtension, EInvalidGraphic, "Unknown picture file extension (.%s)")       \
    X(InvalidBitmap, EInvalidGraphic, "Bitmap image is not valid")                     \
    X(InvalidIcon, EInvalidGraphic, "Icon image is not valid")                         \
    X(InvalidMetafile, EInvalidGraphic, "Metafile is not valid")                       \
    X(JpegError, EJPEG, "JPEG error #%d")                                              \
    X(Win32Error, EWin32Error, "Win32 Error.  Code: %d.\n%s")                          \
    X(NotAnInteger, EConvertError, "'%s' is not a valid integer value")                \
    X(InvalidLayout, Exception, "The layout %s is not valid: %s")                      \
    X(MissingComponent, Exception, "The layout of %s has no component %s")

enum class Failure {
#define RUVELT_FAILURE_NAME(name, type, text) name,
    RUVELT_FAILURES(RUVELT_FAILURE_NAME)
#undef RUVELT_FAILURE_NAME
};

struct FailureEntry {
    Failure failure;
    const char* name;      // as in the table, for tests and diagnostics
    const char* className; // the class that is thrown
    std::string_view text; // with its fields unfilled
};

// Every row of the table, in its order.
std::span<const FailureEntry> FailureTable();
const FailureEntry& EntryOf(Failure failure);

// The failure's text with its fields filled in; a field the raise does not
// give stays empty.
std::string FailureMessage(Failure failure, std::initializer_list<std::string_view> fields = {});

// The one way to raise a failure: its class, its text with the fields filled
// in, and the reason (empty when there is none to give).
[[noreturn]] void Raise(Failure failure, std::string reason = {});
[[noreturn]] void Raise(Failure failure, std::initializer_list<std::string_view> fields, std::string reason = {});

// The C library's text for an errno value ("No such file or directory"),
// the reason a system call gives.
std::string ErrnoText(int error);

// The message as the error box shows it: a "." is appended when the message
// is not empty and its last code unit sorts after "." (UTF-8 continuation and
// lead bytes, from 0x80 up, count as after).
std::string ErrorBoxText(std::string_view message);

} // namespace ruvelt
