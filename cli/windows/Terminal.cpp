// The console's width: that of its window, not of its buffer, which is
// often far wider than what shows.

#include "cli/Terminal.h"

#include <windows.h>

namespace ruvelt::cli {

unsigned TerminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &screen))
        return 0;
    const int width = screen.srWindow.Right - screen.srWindow.Left + 1;
    return width > 0 ? static_cast<unsigned>(width) : 0;
}

} // namespace ruvelt::cli
