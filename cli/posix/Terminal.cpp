// The terminal's width, as the terminal driver keeps it.

#include "cli/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace ruvelt::cli {

unsigned TerminalColumns()
{
    winsize size{};
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

} // namespace ruvelt::cli
