#pragma once

#include <exception>
#include <string>

namespace ruvelt::cli {

// The message of a failed conversion as the window's error box shows it,
// on one line, and the failure's reason after it in parentheses: the check
// that refused ("Bitmap image is not valid. (bit count 3 with BI_RGB)"),
// the system's text ("Cannot open file scans. (Is a directory)"), libjpeg's
// own text ("JPEG error #41. (Maximum supported image dimension is 65500
// pixels)"). Call inside a catch handler.
std::string CurrentFailureText();

} // namespace ruvelt::cli
