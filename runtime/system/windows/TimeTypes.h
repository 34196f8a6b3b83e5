#pragma once

// MinGW-w64's C++ library leaves std::timespec out of <ctime>: it declares
// it only beside timespec_get, which msvcrt.dll lacks. The C type is there
// and is the one <ctime> names, so the build includes this in every C++
// file for Windows.

#include <time.h>

namespace std {
using ::timespec;
} // namespace std
