/*
 * Routes libjpeg's failures back to the caller instead of ending the process. InstallErrorManager
 * points libjpeg's error_exit at a longjmp to the manager's exitPoint and silences its messages.
 * RunGuarded sets that jump point and runs one step, returning false when a failure jumps back.
 * ThrowJpegFailure then turns the recorded failure into an exception, with a failed memory-stream
 * grow taking precedence over libjpeg's message code. FailMemoryStreamGrow sets that flag and
 * jumps to the same point.
 */
#include "imaging/JpegErrors.h"

#include "runtime/Exception.h"

#include <jerror.h>

#include <string>

namespace ruvelt {

namespace {

JpegErrorManager& Manager(j_common_ptr cinfo)
{
    return *reinterpret_cast<JpegErrorManager*>(cinfo->err);
}

[[noreturn]] void ExitByJump(j_common_ptr cinfo)
{
    std::longjmp(Manager(cinfo).exitPoint, 1);
}

// libjpeg's text for the failure, from its own message table.
std::string LibraryText(const JpegErrorManager& errors)
{
    // A zeroed struct is enough, since libjpeg's format_message reads only the err field.
    jpeg_common_struct common{};
    common.err = const_cast<jpeg_error_mgr*>(&errors.pub);
    char text[JMSG_LENGTH_MAX] = {};
    errors.pub.format_message(&common, text);
    return text;
}

void Silent(j_common_ptr, int) {}
void Silent(j_common_ptr) {}

} // namespace

void InstallErrorManager(jpeg_compress_struct& cinfo, JpegErrorManager& errors)
{
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = ExitByJump;
    errors.pub.emit_message = Silent;
    errors.pub.output_message = Silent;
}

bool RunGuarded(JpegErrorManager& errors, void (*step)(void*), void* context)
{
    // A failed step lands here again with a nonzero value, after step has been abandoned mid-call.
    if (setjmp(errors.exitPoint) != 0)
        return false;
    step(context);
    return true;
}

void FailMemoryStreamGrow(j_common_ptr cinfo)
{
    JpegErrorManager& errors = Manager(cinfo);
    errors.memoryStreamGrowFailed = true;
    std::longjmp(errors.exitPoint, 1);
}

void ThrowJpegFailure(const JpegErrorManager& errors)
{
    if (errors.memoryStreamGrowFailed)
        throw EStreamError(std::string(messages::MemoryStreamGrow));
    if (errors.pub.msg_code == JERR_OUT_OF_MEMORY)
        ThrowOutOfMemory();
    throw EJPEG(messages::JpegError(errors.pub.msg_code), LibraryText(errors));
}

} // namespace ruvelt
