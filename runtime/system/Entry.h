#pragma once

// The program's entry point: RUVELT_ENTRY(run) defines it, for a run that
// takes the arguments after the program's name, UTF-8, and returns the
// exit status. Windows hands a program its arguments as UTF-16, of which
// the narrow ones keep only what the code page can spell, so there they
// are taken wide (wmain, linked with -municode); elsewhere they are the
// bytes of the command line.

#include <string>
#include <vector>

#ifdef _WIN32
namespace ruvelt::system {

std::vector<std::string> ArgumentsFromWide(int argc, wchar_t** argv);

} // namespace ruvelt::system

#define RUVELT_ENTRY(run)                                                                                              \
    int wmain(int argc, wchar_t** argv)                                                                                \
    {                                                                                                                  \
        return run(ruvelt::system::ArgumentsFromWide(argc, argv));                                                     \
    }
#else
#define RUVELT_ENTRY(run)                                                                                              \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        return run(std::vector<std::string>(argv + 1, argv + argc));                                                   \
    }
#endif
