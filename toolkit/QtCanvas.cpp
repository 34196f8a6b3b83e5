#include "toolkit/QtCanvas.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ruvelt {

namespace {

QColor ToQColor(const TColor& color)
{
    return QColor(color.r, color.g, color.b);
}

QPointF ToQPoint(const TPointF& point)
{
    return {point.x, point.y};
}

Qt::PenStyle ToQPenStyle(TPenStyle style)
{
    switch (style) {
    case TPenStyle::Solid: return Qt::SolidLine;
    case TPenStyle::Dash: return Qt::DashLine;
    case TPenStyle::Dot: return Qt::DotLine;
    case TPenStyle::DashDot: return Qt::DashDotLine;
    case TPenStyle::DashDotDot: return Qt::DashDotDotLine;
    case TPenStyle::Null: return Qt::NoPen;
    }
    return Qt::SolidLine;
}

Qt::BrushStyle ToQBrushStyle(TBrushStyle style)
{
    switch (style) {
    case TBrushStyle::Solid: return Qt::SolidPattern;
    case TBrushStyle::Clear: return Qt::NoBrush;
    case TBrushStyle::Horizontal: return Qt::HorPattern;
    case TBrushStyle::Vertical: return Qt::VerPattern;
    case TBrushStyle::FDiagonal: return Qt::FDiagPattern;
    case TBrushStyle::BDiagonal: return Qt::BDiagPattern;
    case TBrushStyle::Cross: return Qt::CrossPattern;
    case TBrushStyle::DiagCross: return Qt::DiagCrossPattern;
    case TBrushStyle::LinearGradient: return Qt::LinearGradientPattern;
    }
    return Qt::SolidPattern;
}

// Width 0 is Qt's cosmetic pen: the thinnest line the device draws, dashed
// in Qt's own pixel lengths. A wider pen's dashes and gaps are multiples of
// its width (dash 3, gap and dot 1), however thin it is drawn: Qt's own
// patterns would keep them at least a pixel long each.
QPen ToQPen(const TPen& pen)
{
    QPen qpen(ToQColor(pen.color), pen.width, ToQPenStyle(pen.style));
    if (pen.width <= 0)
        return qpen;
    QList<qreal> pattern;
    switch (pen.style) {
    case TPenStyle::Dash: pattern = {3, 1}; break;
    case TPenStyle::Dot: pattern = {1, 1}; break;
    case TPenStyle::DashDot: pattern = {3, 1, 1, 1}; break;
    case TPenStyle::DashDotDot: pattern = {3, 1, 1, 1, 1, 1}; break;
    case TPenStyle::Solid: case TPenStyle::Null: return qpen;
    }
    if (pen.width < 1) // Qt measures a pattern in widths of at least a pixel
        for (qreal& length : pattern)
            length *= pen.width;
    qpen.setCapStyle(Qt::FlatCap);
    qpen.setDashPattern(pattern);
    return qpen;
}

QBrush ToQBrush(const TBrush& brush)
{
    if (brush.style != TBrushStyle::LinearGradient)
        return QBrush(ToQColor(brush.color), ToQBrushStyle(brush.style));
    const TLinearGradient& g = brush.gradient;
    QLinearGradient gradient(g.from.x, g.from.y, g.to.x, g.to.y);
    gradient.setColorAt(0, ToQColor(brush.color));
    gradient.setColorAt(1, ToQColor(g.toColor));
    return QBrush(gradient);
}

QPainterPath ToQPath(const TPath& path, TFillRule rule)
{
    QPainterPath result;
    result.setFillRule(rule == TFillRule::Winding ? Qt::WindingFill : Qt::OddEvenFill);
    for (const TPath::Element& element : path.elements) {
        switch (element.op) {
        case TPath::Op::MoveTo: result.moveTo(ToQPoint(element.points[0])); break;
        case TPath::Op::LineTo: result.lineTo(ToQPoint(element.points[0])); break;
        case TPath::Op::CubicTo:
            result.cubicTo(ToQPoint(element.points[0]), ToQPoint(element.points[1]), ToQPoint(element.points[2]));
            break;
        case TPath::Op::Close: result.closeSubpath(); break;
        }
    }
    return result;
}

QFont ToQFont(const TFont& font)
{
    QFont result(QString::fromStdString(font.face));
    result.setPixelSize(std::max(1, qRound(font.height)));
    result.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 1, 1000)));
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    result.setStrikeOut(font.strikeOut);
    return result;
}

} // namespace

void TQtCanvas::DrawImage(const TRectF& dest, const TPixelImage& image)
{
    if (image.width <= 0 || image.height <= 0)
        return;
    const QImage pixels(image.bgra.data(), image.width, image.height, image.width * 4,
                        image.hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    painter_.save();
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Without alpha the pixels replace what lies beneath; with it they are
    // composited over it.
    painter_.setCompositionMode(image.hasAlpha ? QPainter::CompositionMode_SourceOver
                                               : QPainter::CompositionMode_Source);
    painter_.drawImage(QRectF(dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top), pixels);
    painter_.restore();
}

void TQtCanvas::DrawPath(const TPath& path, const TPen* pen, const TBrush* brush, TFillRule rule)
{
    painter_.save();
    // Edges by their coverage, so lines thinner than a pixel and glyph
    // outlines at small sizes show as grey rather than as broken dots.
    painter_.setRenderHint(QPainter::Antialiasing, true);
    if (brush && brush->style != TBrushStyle::Clear)
        painter_.setBrush(ToQBrush(*brush));
    else
        painter_.setBrush(Qt::NoBrush);
    if (pen && pen->style != TPenStyle::Null) {
        painter_.setPen(ToQPen(*pen));
    } else {
        painter_.setPen(Qt::NoPen);
    }
    painter_.drawPath(ToQPath(path, rule));
    painter_.restore();
}

void TQtCanvas::DrawText(const TTextOut& text)
{
    const QFont font = ToQFont(text.font);
    const QFontMetricsF metrics(font, painter_.device());
    const QString string = QString::fromStdString(text.text);
    const double width = metrics.horizontalAdvance(string);

    // The text's cell, with the origin at the point the alignment names.
    double x = 0;
    if (text.hAlign == THorizontalAlign::Center)
        x = -width / 2;
    else if (text.hAlign == THorizontalAlign::Right)
        x = -width;
    double baseline = 0;
    if (text.vAlign == TVerticalAlign::Top)
        baseline = metrics.ascent();
    else if (text.vAlign == TVerticalAlign::Bottom)
        baseline = -metrics.descent();

    painter_.save();
    painter_.translate(ToQPoint(text.origin));
    painter_.rotate(-text.font.angle); // the angle counts counter-clockwise
    if (text.opaque)
        painter_.fillRect(QRectF(x, baseline - metrics.ascent(), width, metrics.height()), ToQColor(text.background));
    painter_.setFont(font);
    painter_.setPen(ToQColor(text.color));
    painter_.drawText(QPointF(x, baseline), string);
    painter_.restore();
}

} // namespace ruvelt
