#include "toolkit/Placement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ruvelt {

namespace {

QMargins FrameOf(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle && window.isVisible() ? handle->frameMargins() : QMargins();
}

} // namespace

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

void CentreOnScreen(QWidget& window, const QScreen& screen)
{
    window.move(CentredIn(screen.geometry(), OuterSize(window)));
}

QPoint KeptInside(const QRect& area, QPoint outerTopLeft, QSize outer)
{
    return {std::max(area.left(), std::min(outerTopLeft.x(), area.x() + area.width() - outer.width())),
            std::max(area.top(), std::min(outerTopLeft.y(), area.y() + area.height() - outer.height()))};
}

QScreen& ActiveScreen()
{
    if (const QWidget* active = QApplication::activeWindow(); active && active->screen())
        return *active->screen();
    return *QGuiApplication::primaryScreen();
}

} // namespace ruvelt
