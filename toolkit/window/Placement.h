#pragma once

#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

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

// Runs a placement again once the window manager has framed the window,
// now with the frame it drew (a resizable window's frame, for one, may have
// a grip that the frame taken from another window lacks), and again when
// the window's size changes in the moments after. While the manager takes
// the window in, Qt can still pass on geometry from before: on a loaded
// machine a message box has been seen framed at the 640 x 480 a new native
// window starts with, and given its own size only in the next event; a
// placement made from the first would stand. Those events follow the
// framing at once; the settling time is far longer than they take and
// shorter than a user takes to grab the new window's edge. A move alone,
// once placed, is the user's or the program's, and stands. Nothing is
// placed while the window manager holds the window full screen or
// maximized: placed by the frame it lacks then, the window would stand
// off its place by that frame once the manager gives it back.
class PlaceAgainWhenFramed : public QObject {
public:
    using Placement = std::function<void(QWidget& window)>;
    PlaceAgainWhenFramed(QWidget& window, Placement place);

    // Places the window now if it is framed and not yet placed with its
    // frame: a platform that frames a window as it shows it sends no move.
    void PlaceIfFramed();

    static constexpr int kSettlingMilliseconds = 1000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();

    QWidget& window_;
    Placement place_;
    QElapsedTimer sinceFramed_; // valid once placed with the frame
    QSize placedSize_;
    bool placing_ = false;
};

// The screen of the window that is active, or else the primary screen.
QScreen& ActiveScreen();

} // namespace ruvelt
