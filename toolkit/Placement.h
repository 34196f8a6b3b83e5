#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace ruvelt {

// Where windows stand on the screen, by their outer rectangle: frame and
// title bar included, as the window manager draws them.

// The frame a window has or will have. Before its first showing a window
// has none yet, so it is taken to get the frame of a window of ours that is
// on the screen, since the window manager frames them alike.
QMargins ExpectedFrame(const QWidget& window);

// The window's outer size with that frame.
QSize OuterSize(const QWidget& window);

// The top-left corner that centres an outer size in an area: the remainder
// of the halving dropped, never left of or above the area.
QPoint CentredIn(const QRect& area, QSize outer);

// Moves the window so that its outer rectangle is centred on the screen.
void CentreOnScreen(QWidget& window, const QScreen& screen);

// The outer top-left corner nearest to a wanted one at which the window
// lies inside the area, as far as it fits.
QPoint KeptInside(const QRect& area, QPoint outerTopLeft, QSize outer);

// The screen of the window that is active, or else the primary screen.
QScreen& ActiveScreen();

} // namespace ruvelt
