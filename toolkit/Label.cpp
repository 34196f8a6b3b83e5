/*
 * Draws a caption left- and top-aligned, on one line or word-wrapped. With AutoSize on, each
 * change of caption, wrap or font resizes the label to its text. Wrapped text keeps the label's
 * width and takes the height its wrapped lines need. Single-line text takes the text's advance
 * width and one line's height.
 */
#include "toolkit/Label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <climits>

namespace ruvelt {

TLabel::TLabel(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TLabel::SetCaption(const QString& caption)
{
    caption_ = caption;
    AdjustBounds();
    update();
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
        resize(metrics.horizontalAdvance(caption_), metrics.height());
}

void TLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), TextFlags(), caption_);
}

void TLabel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Fonts set from outside, such as by TForm::ScaleToScreen, arrive here, so the size follows
    // the new font.
    if (event->type() == QEvent::FontChange)
        AdjustBounds();
}

} // namespace ruvelt
