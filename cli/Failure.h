#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace ruvelt::cli {

// The message of a failed conversion as the window's error box shows it,
// on one line, and the failure's reason after it in parentheses: the check
// that refused ("Bitmap image is not valid. (bit count 3 with BI_RGB)"),
// the system's text ("Cannot open file scans. (Is a directory)"), libjpeg's
// own text ("JPEG error #41. (Maximum supported image dimension is 65500
// pixels)"). Call inside a catch handler.
std::string CurrentFailureText();

// The same for a failure that was found rather than thrown: its message and
// its reason (empty when there is none).
std::string FailureTextOf(std::string_view message, std::string_view reason);

// Whether a failure is the run's rather than its source's: a file or
// folder that could not be opened or made (EFOpenError, EFCreateError), a
// target that could not be written whole (EWriteError: a full disk among
// the reasons), a call the system refused (EOSError). Rerun where that is
// mended, such a source may well convert. The reader's refusals are the
// source's: a bitmap that is not valid (EInvalidGraphic and its kin), one
// that ends before what it announces (EReadError), one too large for the
// memory there is (EOutOfMemory).
bool IsFaultOfRun(std::exception_ptr failure);

} // namespace ruvelt::cli
