#pragma once

// The converter's work once the system has handed over its arguments (the
// program's name left out), as UTF-8; returns the exit status.

#include <string>
#include <vector>

namespace ruvelt::cli {

int Run(const std::vector<std::string>& arguments);

} // namespace ruvelt::cli
