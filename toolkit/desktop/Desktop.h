#pragma once

#include <QMargins>
#include <QPoint>

#include <optional>
#include <string>

class QWidget;

// The toolkit's seam to the desktop it runs on: what the window manager is
// told of a window beyond what Qt says for it, what it says of the frame it
// drew, and what the start-up failure box names of the program's code. The
// rest of the toolkit reaches the desktop through Qt and these functions
// alone, and includes no system header.
//
// One side per platform implements every function here, in a folder of its
// own that CMake picks for the platform it builds for and that defines the
// library ruvelt_desktop:
//   x11/      Linux: the X server through xcb, the program's file through
//             /proc and dladdr;
//   windows/  Windows: the window's styles and the desktop window manager's
//             frame bounds, the module's file through the system.
//
// The contract every side keeps:
// - called on the user-interface thread, with Qt's application object made
//   (all but ChooseDisplay, which comes before it);
// - a window passed in is a top-level QWidget; where a function needs its
//   native window and the window has none yet, it does nothing and answers
//   "none" (std::nullopt or false); it never makes one;
// - on a display the side does not know (on Linux Qt's offscreen or Wayland
//   platform) each function does nothing and answers "none", so the callers
//   fall back on what Qt knows;
// - coordinates in and out are Qt's logical pixels of the window's screen;
//   the side converts to and from the device's pixels.
namespace ruvelt::desktop {

// Chooses Qt's platform before the application object exists, from what
// the environment offers; a user's own QT_QPA_PLATFORM is left as it is.
// Returns nothing when a display can be used, or else the one line (without
// the program's name) that says what is missing. On Linux: the X server
// named by DISPLAY where it answers (Xwayland on a Wayland desktop, so that
// windows stand where the program puts them), else Qt's Wayland plugin where
// WAYLAND_DISPLAY names a compositor.
std::optional<std::string> ChooseDisplay();

// Whether the program draws its windows' title bars itself: on a Wayland
// compositor that leaves them to each program (weston, GNOME's mutter),
// where Qt's own title bar offers maximize and minimize on every window
// whatever its flags and clips a narrow window's caption. False on X11, on
// Windows, and on a compositor that draws them (KDE's KWin, through the
// xdg-decoration protocol), which offers no maximize for a fixed size. The
// answer is the same for the whole run.
bool DrawsOwnTitleBars();

// Asks for no taskbar entry of the window's own (X11: the skip-taskbar
// state, set before each showing, since a window manager drops a hidden
// window's states and Qt keeps those it finds when it shows the window;
// Windows: owned by the application window, put back at each showing,
// since Qt gives a window at each showing the owner it knows of, none).
void KeepOffTaskbar(QWidget& window);

// Asks the window manager to offer no minimize for a window whose caption
// bar has no minimize button, where the hints Qt gives for the buttons are
// not read for it. X11: KWin reads minimize from the window type alone (and
// ignores the Motif hint every other manager reads), so under KWin the
// window is given the utility type; KWin keeps such a window of ours in the
// normal layer, not above the main window. Set before each showing, as
// KWin reads the type when it takes the window on.
void OfferNoMinimize(QWidget& window);

// Makes the window stand for the program on the taskbar, under its icon
// text rather than its caption. X11: the icon text goes to every name a
// taskbar or an icon box may show in place of the caption, WM_ICON_NAME as
// well as the _NET_WM_ICON_NAME that Qt sets. Windows: the hidden
// application window, titled with the icon text, has the program's button
// and owns this window, whose minimize becomes the application's.
void PublishIconName(QWidget& window);

// The frame the window manager says it draws around the window (X11:
// _NET_FRAME_EXTENTS); none before it has said so. This is the frame's own
// figure: Qt's, found by walking the window tree, can be caught while the
// manager is still reparenting and sizing its frame.
std::optional<QMargins> FrameExtents(const QWidget& window);

// Asks the window manager to move the frame of a window it manages so that
// its outer top-left corner stands at that point of the screen (X11:
// _NET_MOVERESIZE_WINDOW with north-west gravity). The manager places the
// frame itself, so the move does not depend on how far Qt has caught up
// with the frame. False where the request could not be made.
bool MoveFrameTo(const QWidget& window, QPoint outerTopLeft);

// Where a piece of the program's code lies, as the start-up failure box
// names it: the file name of the program (without its folder) and the
// offset of the code within the module that holds it; offset 0 where it
// cannot be told.
struct CodeLocation {
    std::string program;
    unsigned long long offset = 0;
};
CodeLocation LocateCode(const void* code);

} // namespace ruvelt::desktop
