#pragma once

#include <windows.h>

#include <vector>

namespace ruvelt::desktop {

// The program's hidden application window, made on first use and never
// shown: the owner of the windows kept off the taskbar and of the message
// boxes and file dialogs that belong to the application.
HWND ApplicationWindow();

// While it lives, the program's other top-level windows are disabled, as
// they are while a box or dialog of the application's is open; afterwards
// they are enabled again and the window active before is active again.
class DisabledWindows {
public:
    DisabledWindows();
    ~DisabledWindows();
    DisabledWindows(const DisabledWindows&) = delete;
    DisabledWindows& operator=(const DisabledWindows&) = delete;

private:
    static BOOL CALLBACK Disable(HWND window, LPARAM self);

    HWND active_;
    std::vector<HWND> disabled_;
};

} // namespace ruvelt::desktop
