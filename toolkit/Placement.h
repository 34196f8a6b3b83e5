#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace ruvelt {

// Where windows stand on the screen, by their outer rectangle: frame and
// title bar included, as the window manager draws them.

// Whether the window manager has framed the shown window.
bool IsFramed(const QWidget& window);

// The frame a window has or will have. Before its first showing a window
// has none yet, so it is taken to get the frame of a window of ours that is
// on the screen, since the window manager frames them alike.
QMargins ExpectedFrame(const QWidget& window);

// The window's outer size with that frame.
QSize OuterSize(const QWidget& window);

// The top-left corner that centres an outer size in an area: the remainder
// of the halving dropped, never left of or above the area.
QPoint CentredIn(const QRect& area, QSize outer);

// Moves the window's outer top-left corner there, whether or not the window
// already has its native window (on which Qt's move would place the inner
// corner instead) or its frame.
void MoveOuterTo(QWidget& window, QPoint outerTopLeft);

// Moves the window so that its outer rectangle is centred on the screen.
void CentreOnScreen(QWidget& window, const QScreen& screen);

// The outer top-left corner nearest to a wanted one at which the window
// lies inside the area, as far as it fits.
QPoint KeptInside(const QRect& area, QPoint outerTopLeft, QSize outer);

// Runs a placement once more when the window manager has framed the window,
// now with the frame it drew: a resizable window's frame, for one, may have
// a grip that the frame taken from another window lacks.
class PlaceAgainWhenFramed : public QObject {
public:
    using Placement = void (*)(QWidget& window);
    PlaceAgainWhenFramed(QWidget& window, Placement place);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    Placement place_;
};

// The screen of the window that is active, or else the primary screen.
QScreen& ActiveScreen();

} // namespace ruvelt
