#include "toolkit/controls/Panel.h"

#include <QPainter>

namespace ruvelt {

TPanel::TPanel(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

namespace {

// One bevel of one pixel: topLeft along the top and left edges, bottomRight
// along the bottom and right edges.
void DrawBevel(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    painter.setPen(topLeft);
    painter.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    painter.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    painter.setPen(bottomRight);
    painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
    painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

} // namespace

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    const QRect outer = rect();
    DrawBevel(painter, outer, shadow, highlight);                        // lowered
    DrawBevel(painter, outer.adjusted(1, 1, -1, -1), highlight, shadow); // raised
}

} // namespace ruvelt
