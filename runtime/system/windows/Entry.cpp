// Linked with -municode, which makes wmain the entry point.

#include "runtime/system/Entry.h"

#include "runtime/system/Stopping.h"
#include "runtime/system/windows/SystemNames.h"

// Only the arguments after the program's own name reach RunProgram, each converted from UTF-16 to
// UTF-8.
int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (int index = 1; index < argc; ++index)
        arguments.push_back(ruvelt::system::Utf8FromWide(argv[index]));
    const int status = ruvelt::system::RunProgram(arguments);
    // A stop noted during the run wins over status: EndAsRequested ends the process and does not
    // come back here.
    if (const int request = ruvelt::system::StopRequested())
        ruvelt::system::EndAsRequested(request);
    return status;
}
