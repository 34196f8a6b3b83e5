#include "toolkit/controls/Label.h"

#include <QAccessible>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <climits>

namespace ruvelt {

TLabel::TLabel(QWidget* parent) : QLabel(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

QWidget* TLabel::FocusControlWidget() const
{
    return focusControl_.isEmpty() ? nullptr : window()->findChild<QWidget*>(focusControl_);
}

void TLabel::SetCaption(const QString& caption)
{
    caption_ = caption;
    AdjustBounds();
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void TLabel::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    AdjustBounds();
}

void TLabel::SetWordWrap(bool wordWrap)
{
    wordWrap_ = wordWrap;
    AdjustBounds();
    update();
}

int TLabel::TextFlags() const
{
    return Qt::AlignLeft | Qt::AlignTop | (wordWrap_ ? Qt::TextWordWrap : Qt::TextSingleLine);
}

void TLabel::AdjustBounds()
{
    if (!autoSize_)
        return;
    const QFontMetrics metrics(font());
    if (wordWrap_)
        resize(width(), metrics.boundingRect(QRect(0, 0, width(), INT_MAX), TextFlags(), caption_).height());
    else
        resize(SingleLineWidth(metrics), metrics.height());
}

// As wide as the text's advance. A bitmap face's glyphs carry their blank
// column inside the advance; where a scalable face's ink runs up to or past
// it (Liberation Sans's "%"), the label keeps one blank column beyond the
// ink, so that the ink is neither cut off nor set against the window's edge.
int TLabel::SingleLineWidth(const QFontMetrics& metrics) const
{
    const int advance = metrics.horizontalAdvance(caption_);
    const QFontInfo face(font());
    if (caption_.isEmpty() || !QFontDatabase::isSmoothlyScalable(face.family(), face.styleName()))
        return advance;
    return std::max(advance, metrics.boundingRect(caption_).right() + 2);
}

void TLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), TextFlags(), caption_);
}

void TLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        AdjustBounds();
}

} // namespace ruvelt
