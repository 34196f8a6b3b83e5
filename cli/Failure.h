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

// Whether a failure is the run's rather than its source's: anything but the
// reader's refusal of the bytes (EInvalidGraphic and its kin, and
// EReadError "Stream read error" for a file that ends before what it
// announces), that is a file or folder that could not be opened, a target
// that could not be written, a full disk, memory running out. Rerun where
// the fault is mended, such a source may well convert.
bool IsFaultOfRun(std::exception_ptr failure);

} // namespace ruvelt::cli
