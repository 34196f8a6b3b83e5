#include "toolkit/Placement.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ruvelt {

namespace {

// The frame the window manager drew around a shown window, or none. While
// the window manager takes the window into its frame, Qt can report
// negative margins for a moment; those count as none yet.
QMargins FrameOf(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    if (!handle || !window.isVisible())
        return {};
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

PlaceAgainWhenFramed::PlaceAgainWhenFramed(QWidget& window, Placement place)
    : QObject(&window), window_(window), place_(place)
{
    window.installEventFilter(this);
}

bool PlaceAgainWhenFramed::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_ && event->type() == QEvent::Move && IsFramed(window_)) {
        window_.removeEventFilter(this);
        place_(window_);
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
