#pragma once

// The program's entry point. The platform layer holds main (wmain on
// Windows, in the library ruvelt_entry, which only programs link) and
// calls RunProgram, which the program defines, with the arguments after the
// program's name as UTF-8. Windows hands a program its arguments as UTF-16,
// of which the narrow ones keep only what the code page can spell, so there
// they are taken wide; elsewhere they are the bytes of the command line.
// A program that took requests to stop (runtime/system/Stopping.h) and got
// one ends, once RunProgram has returned, as the request would have ended it.

#include <string>
#include <vector>

namespace ruvelt::system {

// Defined by the program: its run, returning the exit status.
int RunProgram(const std::vector<std::string>& arguments);

} // namespace ruvelt::system
