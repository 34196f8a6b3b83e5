#pragma once

#include <exception>
#include <string>

namespace ruvelt::cli {

// The message of a failed conversion as the window's error box shows it,
// on one line, and for a libjpeg failure libjpeg's own text after it in
// parentheses: "JPEG error #41. (Maximum supported image dimension is 65500
// pixels)". Call inside a catch handler.
std::string CurrentFailureText();

} // namespace ruvelt::cli
