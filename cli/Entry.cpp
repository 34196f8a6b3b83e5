// The program that the platform layer's entry point runs.

#include "cli/Program.h"

#include "runtime/system/Entry.h"

int ruvelt::system::RunProgram(const std::vector<std::string>& arguments)
{
    return ruvelt::cli::RunCommandLine(arguments);
}
