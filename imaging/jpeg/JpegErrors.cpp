/*
 * Ties libjpeg's error handling to C++ failures: InstallErrorManager makes the error exit a
 * longjmp back to the setjmp in RunJumpGuarded, which then returns false so that the caller throws
 * through ThrowJpegFailure. FailWithCode and FailMemoryStreamGrow end a libjpeg call from our own
 * callbacks by that same jump. FailMemoryStreamGrow also marks the manager so that the stream
 * failure wins. Warnings that the data ended set dataEnded, and every other message is dropped.
 */
#include "imaging/jpeg/JpegErrors.h"

#include "runtime/Exception.h"

#include <jerror.h>

#include <cstdlib>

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
    jpeg_common_struct common{};
    common.err = const_cast<jpeg_error_mgr*>(&errors.pub);
    char text[JMSG_LENGTH_MAX] = {};
    errors.pub.format_message(&common, text);
    return text;
}

void NoteDataEnd(j_common_ptr cinfo, int level)
{
    const int code = cinfo->err->msg_code;
    // A negative level is a warning; only a premature end of file or a marker inside the data are
    // noted.
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
        Manager(cinfo).dataEnded = true;
}

void Silent(j_common_ptr) {}

} // namespace

jpeg_error_mgr* InstallErrorManager(JpegErrorManager& errors)
{
    jpeg_error_mgr* manager = jpeg_std_error(&errors.pub);
    manager->error_exit = ExitByJump;
    manager->emit_message = NoteDataEnd;
    manager->output_message = Silent;
    return manager;
}

bool detail::RunJumpGuarded(JpegErrorManager& errors, void (*step)(void*), void* context)
{
    // setjmp returns 0 on the way in and nonzero when the error exit jumps back here.
    if (setjmp(errors.exitPoint) != 0)
        return false;
    step(context);
    return true;
}

void FailWithCode(j_common_ptr cinfo, int code)
{
    cinfo->err->msg_code = code;
    (*cinfo->err->error_exit)(cinfo);
    // error_exit does not return; ours jumps out.
    std::abort();
}

void FailMemoryStreamGrow(j_common_ptr cinfo)
{
    JpegErrorManager& errors = Manager(cinfo);
    errors.memoryStreamGrowFailed = true;
    std::longjmp(errors.exitPoint, 1);
}

void ThrowJpegFailure(const JpegErrorManager& errors)
{
    // Checked first: FailMemoryStreamGrow leaves msg_code as it was, so the code would name some
    // unrelated message.
    if (errors.memoryStreamGrowFailed)
        Raise(Failure::MemoryStreamGrow, "the compressed data outgrew the memory to be had");
    const int code = errors.pub.msg_code;
    if (code == JERR_OUT_OF_MEMORY || (errors.boundIsOutOfMemory && code == JERR_NO_BACKING_STORE))
        Raise(Failure::OutOfMemory, "the memory libjpeg asked for");
    Raise(Failure::JpegError, {std::to_string(code)}, LibraryText(errors));
}

} // namespace ruvelt
