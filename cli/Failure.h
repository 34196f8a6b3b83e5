#pragma once

#include <exception>
#include <string>

namespace ruvelt::cli {

// The message of a failed conversion as the window's error box shows it,
// on one line. Call inside a catch handler.
std::string CurrentFailureText();

} // namespace ruvelt::cli
