#pragma once

// The converter's run of a command line, once the system has handed over
// its arguments (the program's name left out) as UTF-8: the mode the
// command line asks for (one conversion, a batch, the report check, the
// help), and the single conversion of SOURCE TARGET itself. Returns the
// exit status (cli/ExitStatus.h).

#include <string>
#include <vector>

namespace ruvelt::cli {

int RunCommandLine(const std::vector<std::string>& arguments);

} // namespace ruvelt::cli
