#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ruvelt::desktop {

// The program's application window, made on first use: a visible window of
// no size at the middle of a monitor, with a caption bar's styles, the
// application's title and the icon "MAINICON". Being shown, unowned and no
// tool window, it is the one window of the program with a taskbar button;
// every other window and every box and dialog of the application is owned
// by it, and so has none. Its button stands for the program:
// - minimizing the main window minimizes the application: the button stays
//   (minimized), every window of the program is hidden;
// - restoring or activating the button brings the hidden windows back and
//   makes the window active that was active last;
// - Close on the button's menu closes the main window.
HWND ApplicationWindow();

// Makes the application window the window's owner, now and at each of its
// showings, so that the window has no taskbar button of its own.
void OwnByApplication(HWND window);

// Makes window the application's main window: owned by the application
// window (OwnByApplication), which takes the title and stands from now on at the middle of the
// main window's monitor, shown. A minimize of the main window, from its
// window menu, its button or the show request it was shown with, becomes
// the application's.
void AdoptMainWindow(HWND window, const std::wstring& title);

// Moves the application window to the middle of the monitor that holds the
// active window of the program (the main window when none is), so that a
// box or dialog the application owns comes up on that monitor.
void StandOnActiveMonitor();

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
