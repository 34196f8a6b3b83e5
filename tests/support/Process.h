#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ruvelt::test {

struct ProgramResult {
    int exitCode = -1; // -1 when the program did not exit by itself
    std::string out;
    std::string err;
};

// Runs a program (argv[0] a full path) with standard input from the file
// input, or from the null device when input is empty, and waits for it,
// collecting what it writes.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input = {});

// The same with standard error on a new terminal (a pseudo-terminal), whose
// output is collected in err as the terminal passes it on; columns wide
// when not 0, else of no size it tells.
ProgramResult RunProgramWithTerminalStderr(const std::vector<std::string>& argv, unsigned short columns = 0);

#ifndef _WIN32
// Runs check in a child process as the user nobody (the caller being
// root); true when it returned true there.
bool HoldsAsNobody(const std::function<bool()>& check);
#endif

// This process's resident memory in KiB (VmRSS), 0 where it cannot be read.
long ResidentKiB();

} // namespace ruvelt::test
