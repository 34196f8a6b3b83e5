#pragma once

class QWidget;

namespace ruvelt {

// What the window manager is told of a window beyond what Qt says for it.
// On a display other than X11 these do nothing.

// Asks for no taskbar entry of the window's own: the skip-taskbar state,
// set before each showing, since a window manager drops a hidden window's
// states and Qt keeps those it finds when it shows the window.
void KeepOffTaskbar(QWidget& window);

// The window's icon text as its older icon name too (WM_ICON_NAME; Qt
// gives only _NET_WM_ICON_NAME), which a taskbar or icon box may show in
// place of the caption.
void PublishIconName(QWidget& window);

} // namespace ruvelt
