#pragma once

// libjpeg's error manager, the one for encoding and decoding alike.
//
// No C++ exception may pass through libjpeg's C frames. Its error exit
// therefore jumps back (longjmp) to the small frame of RunGuarded, which
// then throws the failure from C++: EStreamError "Out of memory while
// expanding memory stream" when the compressed data could not grow,
// EOutOfMemory "Out of memory" for libjpeg's own memory, otherwise EJPEG
// "JPEG error #N" with libjpeg's message code, and libjpeg's own text for
// it as the detail.

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <type_traits>

#include <jpeglib.h>

namespace ruvelt {

struct JpegErrorManager {
    jpeg_error_mgr pub; // first member: libjpeg's err pointer is ours as well
    std::jmp_buf exitPoint;
    bool memoryStreamGrowFailed = false;
    // Whether the data has ended, within the file or within a scan (a marker
    // where data should be), which libjpeg tells only as a warning. It then
    // makes up the rest, which costs the time of decoding it and shows
    // nothing.
    bool dataEnded = false;
    // Whether reaching the bound on libjpeg's memory is running out of
    // memory: so when there is no backing store to spill to, as in encoding.
    bool boundIsOutOfMemory = false;
};

// The error manager for cinfo.err (compression or decompression): error exit
// by jump, the end of the data noted, other warnings and traces silent. Set
// before jpeg_create_compress or jpeg_create_decompress.
jpeg_error_mgr* InstallErrorManager(JpegErrorManager& errors);

// Ends the running libjpeg call, from inside one of the methods we give it,
// with libjpeg's message code, as libjpeg's own failures end it.
[[noreturn]] void FailWithCode(j_common_ptr cinfo, int code);

// Ends the running libjpeg call, from inside one of its callbacks, because
// the compressed data could not grow.
[[noreturn]] void FailMemoryStreamGrow(j_common_ptr cinfo);

// The failure that ended a guarded step (see the top of this file).
[[noreturn]] void ThrowJpegFailure(const JpegErrorManager& errors);

namespace detail {
// Runs step(context); false when libjpeg's error exit ended it.
bool RunJumpGuarded(JpegErrorManager& errors, void (*step)(void* context), void* context);
} // namespace detail

// Runs step(), which calls into libjpeg, and returns what it returns; throws
// the failure when libjpeg's error exit ends it. The jump skips step's own
// frame, so it must hold no object with a destructor.
template <class Step>
std::invoke_result_t<Step&> RunGuarded(JpegErrorManager& errors, Step step)
{
    using Result = std::invoke_result_t<Step&>;
    if constexpr (std::is_void_v<Result>) {
        if (!detail::RunJumpGuarded(errors, [](void* s) { (*static_cast<Step*>(s))(); }, &step))
            ThrowJpegFailure(errors);
    } else {
        struct Call {
            Step* step;
            Result result;
        } call{&step, Result{}};
        if (!detail::RunJumpGuarded(errors, [](void* c) { auto* p = static_cast<Call*>(c); p->result = (*p->step)(); },
                                    &call))
            ThrowJpegFailure(errors);
        return call.result;
    }
}

} // namespace ruvelt
