#pragma once

// The converter under test, run as a user runs it: the program built beside
// the tests, its arguments as a shell would pass them.

#include "tests/support/Process.h"

#include <string>
#include <vector>

namespace ruvelt::test {

inline const std::string kConverterProgram = std::string(RUVELT_BIN_DIR) + "/ruvelt-convert" RUVELT_EXE_SUFFIX;

inline ProgramResult RunConvert(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), kConverterProgram);
    return RunProgram(arguments);
}

} // namespace ruvelt::test
