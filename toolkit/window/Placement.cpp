#include "toolkit/window/Placement.h"

#include "toolkit/desktop/Desktop.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ruvelt {

namespace {

// The frame the window manager drew around a shown window, or none: its own
// figure where it gives one. Qt's, measured from the window tree, can be
// caught while the manager is still reparenting and sizing its frame, when
// it is negative for a moment (counted as none yet) or simply wrong.
QMargins FrameOf(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    if (!handle || !window.isVisible())
        return {};
    if (const std::optional<QMargins> extents = desktop::FrameExtents(window))
        return *extents;
    const QMargins frame = handle->frameMargins();
    const bool sane = frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
    return sane ? frame : QMargins();
}

} // namespace

bool IsFramed(const QWidget& window)
{
    return !FrameOf(window).isNull();
}

QMargins ExpectedFrame(const QWidget& window)
{
    if (const QMargins own = FrameOf(window); !own.isNull())
        return own;
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != &window && other->isWindow())
            if (const QMargins frame = FrameOf(*other); !frame.isNull())
                return frame;
    return {};
}

QSize OuterSize(const QWidget& window)
{
    const QMargins frame = ExpectedFrame(window);
    return window.size().grownBy(frame);
}

QPoint CentredIn(const QRect& area, QSize outer)
{
    return {area.x() + std::max(0, (area.width() - outer.width()) / 2),
            area.y() + std::max(0, (area.height() - outer.height()) / 2)};
}

void MoveOuterTo(QWidget& window, QPoint outerTopLeft)
{
    // A framed window is moved by the window manager, which knows its frame
    // for certain; Qt would convert the point by the frame it has measured,
    // which may still be none just after the framing.
    if (IsFramed(window) && desktop::MoveFrameTo(window, outerTopLeft))
        return;
    // Qt places a window that has no native window yet, or whose frame it
    // knows, by its outer corner; a native window not yet framed by its
    // inner corner, which then stands inside the frame it will get.
    if (window.testAttribute(Qt::WA_WState_Created) && !IsFramed(window)) {
        const QMargins frame = ExpectedFrame(window);
        window.move(outerTopLeft + QPoint(frame.left(), frame.top()));
    } else {
        window.move(outerTopLeft);
    }
}

void CentreOnScreen(QWidget& window, const QScreen& screen)
{
    MoveOuterTo(window, CentredIn(screen.geometry(), OuterSize(window)));
}

QPoint KeptInside(const QRect& area, QPoint outerTopLeft, QSize outer)
{
    return {std::max(area.left(), std::min(outerTopLeft.x(), area.x() + area.width() - outer.width())),
            std::max(area.top(), std::min(outerTopLeft.y(), area.y() + area.height() - outer.height()))};
}

namespace {

// A window the window manager has taken full screen or maximized stands
// without its frame and has no place of its own meanwhile. The manager's
// new size can come before the state it goes with (xfwm4 sends them in
// either order), so a size beyond the window's largest says so as well.
bool HeldByWindowManager(const QWidget& window)
{
    return (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) ||
           window.width() > window.maximumWidth() || window.height() > window.maximumHeight();
}

} // namespace

PlaceAgainWhenFramed::PlaceAgainWhenFramed(QWidget& window, Placement place)
    : QObject(&window), window_(window), place_(std::move(place))
{
    window.installEventFilter(this);
}

void PlaceAgainWhenFramed::PlaceIfFramed()
{
    if (!sinceFramed_.isValid() && IsFramed(window_)) {
        sinceFramed_.start();
        Place();
    }
}

void PlaceAgainWhenFramed::Place()
{
    // The placement's own move or resize comes back here as an event, and
    // Qt may hand on the window's pending geometry while it moves the
    // window: a size that changed under the placement asks for another.
    for (int round = 0; round < 3; ++round) {
        const QSize size = window_.size();
        placing_ = true;
        place_(window_);
        placing_ = false;
        placedSize_ = size;
        if (window_.size() == size)
            break;
    }
}

bool PlaceAgainWhenFramed::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &window_ || placing_ || (event->type() != QEvent::Move && event->type() != QEvent::Resize) ||
        HeldByWindowManager(window_))
        return QObject::eventFilter(watched, event);
    if (!sinceFramed_.isValid()) {
        PlaceIfFramed();
    } else if (sinceFramed_.elapsed() > kSettlingMilliseconds) {
        window_.removeEventFilter(this);
    } else if (event->type() == QEvent::Resize && window_.size() != placedSize_) {
        Place();
    }
    return QObject::eventFilter(watched, event);
}

QScreen& ActiveScreen()
{
    if (const QWidget* active = QApplication::activeWindow(); active && active->screen())
        return *active->screen();
    return *QGuiApplication::primaryScreen();
}

} // namespace ruvelt
