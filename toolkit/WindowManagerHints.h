#pragma once

#include <QMargins>
#include <QPoint>

#include <optional>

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

// The frame the window manager says it draws around the window
// (_NET_FRAME_EXTENTS), in the window's logical pixels; none before it has
// said so, or on a display other than X11. This is the frame's own figure:
// Qt's, found by walking the window tree, can be caught while the manager
// is still reparenting and sizing its frame.
std::optional<QMargins> FrameExtents(const QWidget& window);

// Asks the window manager to move the frame of a window it manages so that
// its outer top-left corner stands at that point of the screen, in logical
// pixels (_NET_MOVERESIZE_WINDOW with north-west gravity). The manager
// places the frame itself, so the move does not depend on how far Qt has
// caught up with the frame. False on a display other than X11.
bool MoveFrameTo(const QWidget& window, QPoint outerTopLeft);

} // namespace ruvelt
