#pragma once

// The system's own words for a Windows error code, the reason a failed
// system call gives ("Access is denied"): FormatMessage's text in UTF-8,
// without its closing full stop and line break, as the C library's texts
// come on other systems.

#include <string>

namespace ruvelt::system {

std::string WindowsErrorText(unsigned long code);
// The text for GetLastError's code: call right after the failed call.
std::string LastErrorText();

} // namespace ruvelt::system
