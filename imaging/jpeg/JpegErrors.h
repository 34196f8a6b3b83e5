#pragma once

// libjpeg's error manager for one encoding.
//
// No C++ exception may pass through libjpeg's C frames. Its error exit
// therefore jumps back (longjmp) to the small frame of RunGuarded, whose
// caller then throws the failure with ThrowJpegFailure.

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace ruvelt {

struct JpegErrorManager {
    jpeg_error_mgr pub; // first member: libjpeg's err pointer is ours as well
    std::jmp_buf exitPoint;
    bool memoryStreamGrowFailed = false;
};

// Points cinfo's error manager at errors: error exit by jump, warnings and
// traces silent. Call before jpeg_create_compress.
void InstallErrorManager(jpeg_compress_struct& cinfo, JpegErrorManager& errors);

// Runs step(context), which calls into libjpeg; false when libjpeg's error
// exit ended it. The jump skips step's frames, so they must hold no object
// with a destructor.
bool RunGuarded(JpegErrorManager& errors, void (*step)(void* context), void* context);

// Ends the running libjpeg call, from inside one of its callbacks, because
// the compressed data could not grow.
[[noreturn]] void FailMemoryStreamGrow(j_common_ptr cinfo);

// The failure that ended a guarded step: EStreamError when the compressed
// data could not grow, EOutOfMemory for libjpeg's own memory, otherwise
// EJPEG "JPEG error #N" with libjpeg's message code.
[[noreturn]] void ThrowJpegFailure(const JpegErrorManager& errors);

} // namespace ruvelt
