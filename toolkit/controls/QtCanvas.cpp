#include "toolkit/controls/QtCanvas.h"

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
    case TPenStyle::User: return Qt::CustomDashLine;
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

Qt::PenCapStyle ToQCap(LineCap cap)
{
    switch (cap) {
    case LineCap::Round: return Qt::RoundCap;
    case LineCap::Square: return Qt::SquareCap;
    case LineCap::Flat: return Qt::FlatCap;
    }
    return Qt::RoundCap;
}

Qt::PenJoinStyle ToQJoin(LineJoin join)
{
    switch (join) {
    case LineJoin::Round: return Qt::RoundJoin;
    case LineJoin::Bevel: return Qt::BevelJoin;
    case LineJoin::Miter: return Qt::SvgMiterJoin;
    }
    return Qt::RoundJoin;
}

// A wider pen's dashes and gaps in pixels: the styles' are multiples of
// its width (dash 3, gap and dot 1), however thin it is drawn; a user
// style's are its own, twice over when their count is odd. Empty for a
// solid line.
constexpr double kLongestDash = 1e6;

QList<qreal> DashPattern(const TPen& pen)
{
    QList<qreal> widths;
    switch (pen.style) {
    case TPenStyle::Dash: widths = {3, 1}; break;
    case TPenStyle::Dot: widths = {1, 1}; break;
    case TPenStyle::DashDot: widths = {3, 1, 1, 1}; break;
    case TPenStyle::DashDotDot: widths = {3, 1, 1, 1, 1, 1}; break;
    case TPenStyle::User: {
        // A length beyond any line the canvas shows is as good as endless.
        QList<qreal> pixels;
        qreal total = 0;
        for (const double length : pen.dashes) {
            pixels.push_back(std::clamp(length, 0.0, kLongestDash));
            total += pixels.back();
        }
        if (!(total > 0))
            return {};
        if (pixels.size() % 2 != 0)
            pixels += pixels;
        return pixels;
    }
    case TPenStyle::Solid: case TPenStyle::Null: return {};
    }
    for (qreal& length : widths)
        length *= pen.width;
    return widths;
}

// Qt draws lines of a pixel or less a pixel at a time, dashes included, so
// dashes or gaps shorter than a pixel come out as a coarse pattern of whole
// pixels, or not at all. At that size they cannot be told apart: the line
// shows as the share of it that the dashes cover, and is drawn as that, a
// solid line whose colour has that share of its opacity (as Qt itself draws
// dashes too many to draw one by one).
QPen WithFineDashesBlended(QPen pen)
{
    const QList<qreal> pattern = pen.dashPattern(); // in pixels up to a width of one
    if (pen.widthF() > 1 || pattern.isEmpty() ||
        *std::min_element(pattern.begin(), pattern.end()) >= 1)
        return pen;
    qreal dashes = 0, period = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        period += pattern[i];
        if (i % 2 == 0)
            dashes += pattern[i];
    }
    QColor color = pen.color();
    color.setAlphaF(static_cast<float>(color.alphaF() * dashes / period));
    pen.setColor(color);
    pen.setStyle(Qt::SolidLine);
    return pen;
}

// Width 0 is Qt's cosmetic pen: the thinnest line the device draws, dashed
// in Qt's own pixel lengths or in a user style's. A wider pen has its caps,
// joins and miter limit, and its own dashes.
QPen ToQPen(const TPen& pen)
{
    QPen qpen(ToQColor(pen.color), pen.width, ToQPenStyle(pen.style));
    if (pen.width > 0) {
        qpen.setCapStyle(ToQCap(pen.cap));
        qpen.setJoinStyle(ToQJoin(pen.join));
        qpen.setMiterLimit(pen.miterLimit);
    } else if (pen.style != TPenStyle::User) {
        return qpen;
    }
    QList<qreal> pattern = DashPattern(pen);
    if (pattern.isEmpty()) {
        qpen.setStyle(Qt::SolidLine);
        return qpen;
    }
    // Qt measures a pattern in widths of at least a pixel.
    for (qreal& length : pattern)
        length /= std::max(pen.width, 1.0);
    qpen.setDashPattern(pattern);
    return WithFineDashesBlended(qpen);
}

QBrush ToQBrush(const TBrush& brush)
{
    if (brush.style != TBrushStyle::LinearGradient)
        return QBrush(ToQColor(brush.color), ToQBrushStyle(brush.style));
    const LinearGradient& g = brush.gradient;
    QLinearGradient gradient(g.from.x, g.from.y, g.to.x, g.to.y);
    gradient.setColorAt(0, ToQColor(brush.color));
    gradient.setColorAt(1, ToQColor(g.toColor));
    return QBrush(gradient);
}

QPainterPath ToQPath(const CanvasPath& path, FillRule rule)
{
    QPainterPath result;
    result.setFillRule(rule == FillRule::Winding ? Qt::WindingFill : Qt::OddEvenFill);
    for (const CanvasPath::Element& element : path.elements) {
        switch (element.op) {
        case CanvasPath::Op::MoveTo: result.moveTo(ToQPoint(element.points[0])); break;
        case CanvasPath::Op::LineTo: result.lineTo(ToQPoint(element.points[0])); break;
        case CanvasPath::Op::CubicTo:
            result.cubicTo(ToQPoint(element.points[0]), ToQPoint(element.points[1]), ToQPoint(element.points[2]));
            break;
        case CanvasPath::Op::Close: result.closeSubpath(); break;
        }
    }
    return result;
}

// Text is laid out in the face at this size, unhinted, and drawn scaled to
// its own size, so that neither the size nor the advances are rounded to
// whole pixels and small text keeps its length.
constexpr int kLayoutPixels = 256;

QFont UnhintedFont(const TFont& font)
{
    QFont result(QString::fromStdString(font.face));
    result.setPixelSize(kLayoutPixels);
    result.setHintingPreference(QFont::PreferNoHinting);
    result.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 1, 1000)));
    result.setItalic(font.italic);
    result.setUnderline(font.underline);
    result.setStrikeOut(font.strikeOut);
    return result;
}

// From the layout font's pixels to the text's: a character height is the
// em, a cell height the ascent and descent together.
double TextScale(const TFont& font, const QFontMetricsF& layout)
{
    const double unit = font.cellHeight ? layout.ascent() + layout.descent() : kLayoutPixels;
    return unit > 0 ? font.height / unit : 0;
}

} // namespace

void QtCanvas::DrawImage(const TRectF& dest, const PixelImage& image)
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

void QtCanvas::DrawPath(const CanvasPath& path, const TPen* pen, const TBrush* brush, FillRule rule)
{
    painter_.save();
    // Edges by their coverage, so lines thinner than a pixel and glyph
    // outlines at small sizes show as grey rather than as broken dots.
    painter_.setRenderHint(QPainter::Antialiasing, true);
    if (brush && brush->style != TBrushStyle::Clear)
        painter_.setBrush(ToQBrush(*brush));
    else
        painter_.setBrush(Qt::NoBrush);
    painter_.setPen(pen && pen->style != TPenStyle::Null ? ToQPen(*pen) : QPen(Qt::NoPen));
    painter_.drawPath(ToQPath(path, rule));
    painter_.restore();
}

void QtCanvas::DrawText(const CanvasText& text)
{
    const QFont font = UnhintedFont(text.font);
    const QFontMetricsF metrics(font);
    const double scale = TextScale(text.font, metrics);
    if (!(scale > 0))
        return;
    const QString string = QString::fromStdString(text.text);
    const double width = metrics.horizontalAdvance(string);

    // The text's cell in the layout font's pixels, with the origin at the
    // point the alignment names.
    double x = 0;
    if (text.hAlign == HorizontalAlign::Center)
        x = -width / 2;
    else if (text.hAlign == HorizontalAlign::Right)
        x = -width;
    double baseline = 0;
    if (text.vAlign == VerticalAlign::Top)
        baseline = metrics.ascent();
    else if (text.vAlign == VerticalAlign::Bottom)
        baseline = -metrics.descent();

    painter_.save();
    painter_.translate(ToQPoint(text.origin));
    painter_.scale(text.font.widthScale, 1);
    painter_.rotate(-text.font.angle); // the angle counts counter-clockwise
    painter_.scale(scale, scale);
    if (text.opaque)
        painter_.fillRect(QRectF(x, baseline - metrics.ascent(), width, metrics.height()), ToQColor(text.background));
    painter_.setFont(font);
    painter_.setPen(ToQColor(text.color));
    painter_.drawText(QPointF(x, baseline), string);
    painter_.restore();
}

} // namespace ruvelt
