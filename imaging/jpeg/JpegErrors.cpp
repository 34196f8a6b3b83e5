#include "imaging/jpeg/JpegErrors.h"

#include "runtime/Exception.h"

#include <jerror.h>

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
    throw EJPEG(messages::JpegError(errors.pub.msg_code));
}

} // namespace ruvelt
