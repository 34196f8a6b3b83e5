/*
 * Runs the program on its arguments, then dies by any stop signal noted meanwhile instead of
 * returning its status.
 */
#include "runtime/system/Entry.h"

#include "runtime/system/Stopping.h"

int main(int argc, char** argv)
{
    const int status = ruvelt::system::RunProgram(std::vector<std::string>(argv + 1, argv + argc));
    // EndAsRequested re-raises the signal with its default action and does not return.
    if (const int request = ruvelt::system::StopRequested())
        ruvelt::system::EndAsRequested(request);
    return status;
}
