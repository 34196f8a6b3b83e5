#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace ruvelt {

// Every failure the program reports is an Exception carrying the message the
// user sees. The families below let a caller catch, say, every stream failure
// or every invalid picture at once.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}

    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }
    // The class name as the start-up failure box names it.
    virtual const char* ClassName() const noexcept { return "Exception"; }

private:
    std::string message_;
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

// libjpeg's failure. The message names libjpeg's message code, as the window
// shows it; the detail is libjpeg's own text for it, for whoever shows more.
class EJPEG : public EInvalidGraphic {
public:
    explicit EJPEG(std::string message, std::string detail = {})
        : EInvalidGraphic(std::move(message)), detail_(std::move(detail))
    {
    }
    const char* ClassName() const noexcept override { return "EJPEG"; }
    const std::string& Detail() const noexcept { return detail_; }

private:
    std::string detail_;
};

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

// The messages, written once.
namespace messages {
inline constexpr std::string_view StreamRead = "Stream read error";
inline constexpr std::string_view StreamWrite = "Stream write error";
inline constexpr std::string_view OutOfMemory = "Out of memory";
inline constexpr std::string_view OutOfResources = "Out of system resources";
inline constexpr std::string_view MemoryStreamGrow = "Out of memory while expanding memory stream";
inline constexpr std::string_view InvalidBitmap = "Bitmap image is not valid";
inline constexpr std::string_view InvalidIcon = "Icon image is not valid";
inline constexpr std::string_view InvalidMetafile = "Metafile is not valid";

std::string CannotOpenFile(std::string_view fileName);
std::string CannotCreateFile(std::string_view fileName);
std::string UnknownExtension(std::string_view extension);
std::string NotAnInteger(std::string_view text);
std::string JpegError(int messageCode);
std::string Win32Error(int code, std::string_view systemText);
} // namespace messages

// The message as the error box shows it: a "." is appended when the message
// is not empty and its last code unit sorts after "." (UTF-8 continuation and
// lead bytes, from 0x80 up, count as after).
std::string ErrorBoxText(std::string_view message);

[[noreturn]] void ThrowOutOfMemory();

} // namespace ruvelt
