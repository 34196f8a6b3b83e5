/*
 * Builds the figures of GDI's rectangle, ellipse, rounded-rectangle and arc calls as CanvasPaths
 * of straight lines and cubic Béziers. A private Ellipse type gives points, tangents and ray
 * angles on an axis-aligned ellipse in a y-down picture. AppendSweep approximates any angular span
 * with cubic segments of at most a quarter turn, and the figure builders join those spans with
 * straight edges. Each builder that takes a box normalises it first, so a box with swapped corners
 * gives the same figure.
 */
#include "imaging/metafile/MetafileShapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ruvelt {

namespace {

constexpr double kPi = std::numbers::pi;

// Centre and radii; built from a normalised box, the radii are never negative.
struct Ellipse {
    double cx, cy, rx, ry;

    explicit Ellipse(TRectF box)
    {
        const TRectF b = Normalized(box);
        cx = (b.left + b.right) / 2;
        cy = (b.top + b.bottom) / 2;
        rx = (b.right - b.left) / 2;
        ry = (b.bottom - b.top) / 2;
    }
    Ellipse(double x, double y, double a, double b) : cx(x), cy(y), rx(a), ry(b) {}

    // Angle theta runs counter-clockwise in a y-down picture.
    TPointF At(double theta) const { return {cx + rx * std::cos(theta), cy - ry * std::sin(theta)}; }
    // The derivative of At with respect to theta, used to place the Bézier control points.
    TPointF Tangent(double theta) const { return {-rx * std::sin(theta), -ry * std::cos(theta)}; }
    // The angle at which the ray from the centre through p meets the ellipse.
    double AngleOf(TPointF p) const
    {
        // A zero radius gives that axis a coordinate of 0, and the centre itself gets angle 0, so
        // atan2 never sees two zeros.
        const double x = rx != 0 ? (p.x - cx) / rx : 0, y = ry != 0 ? -(p.y - cy) / ry : 0;
        return (x == 0 && y == 0) ? 0 : std::atan2(y, x);
    }
};

// Cubic segments from the ellipse's point at from to its point at to, each
// at most a quarter turn; the path's last point is already at from.
void AppendSweep(CanvasPath& path, const Ellipse& e, double from, double to)
{
    // Example: a full turn of 2π gives 4 segments; the 1e-9 keeps an exact quarter turn from being
    // counted as 2 after rounding, and an empty span still gives 1 segment.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::abs(to - from) / (kPi / 2) - 1e-9)));
    const double step = (to - from) / segments;
    // The usual control-point factor for a circular arc; for a quarter turn, 4/3 · tan(π/8) ≈
    // 0.5523.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < segments; ++i) {
        const double a = from + i * step, b = a + step;
        const TPointF p0 = e.At(a), p3 = e.At(b), t0 = e.Tangent(a), t3 = e.Tangent(b);
        // Each control point lies along the tangent at its own end, scaled by k.
        path.CubicTo({p0.x + k * t0.x, p0.y + k * t0.y}, {p3.x - k * t3.x, p3.y - k * t3.y}, p3);
    }
}

} // namespace

TRectF Normalized(TRectF box)
{
    return {std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
            std::max(box.top, box.bottom)};
}

CanvasPath RectangleFigure(TRectF box)
{
    const TRectF b = Normalized(box);
    CanvasPath path;
    // Corners in order top-left, top-right, bottom-right, bottom-left.
    path.MoveTo({b.left, b.top});
    path.LineTo({b.right, b.top});
    path.LineTo({b.right, b.bottom});
    path.LineTo({b.left, b.bottom});
    path.Close();
    return path;
}

CanvasPath EllipseFigure(TRectF box)
{
    const Ellipse e(box);
    CanvasPath path;
    path.MoveTo(e.At(0));
    AppendSweep(path, e, 0, 2 * kPi);
    path.Close();
    return path;
}

CanvasPath RoundRectFigure(TRectF box, double cornerWidth, double cornerHeight)
{
    const TRectF b = Normalized(box);
    // The radii are half the corner sizes, capped at half the box; e.g. a 100x40 box with corners
    // 30x60 gives rx 15 and ry 20.
    const double rx = std::min(std::abs(cornerWidth) / 2, (b.right - b.left) / 2);
    const double ry = std::min(std::abs(cornerHeight) / 2, (b.bottom - b.top) / 2);
    // A zero radius in either direction leaves no curve, so the plain rectangle is drawn.
    if (rx <= 0 || ry <= 0)
        return RectangleFigure(b);
    CanvasPath path;
    path.MoveTo({b.left + rx, b.top});
    path.LineTo({b.right - rx, b.top});
    // Decreasing angles run clockwise in the picture, so the four corners follow the edges from
    // top-right round to top-left.
    AppendSweep(path, Ellipse(b.right - rx, b.top + ry, rx, ry), kPi / 2, 0);
    path.LineTo({b.right, b.bottom - ry});
    AppendSweep(path, Ellipse(b.right - rx, b.bottom - ry, rx, ry), 0, -kPi / 2);
    path.LineTo({b.left + rx, b.bottom});
    AppendSweep(path, Ellipse(b.left + rx, b.bottom - ry, rx, ry), -kPi / 2, -kPi);
    path.LineTo({b.left, b.top + ry});
    AppendSweep(path, Ellipse(b.left + rx, b.top + ry, rx, ry), kPi, kPi / 2);
    path.Close();
    return path;
}

void AppendArc(CanvasPath& path, TRectF box, TPointF start, TPointF end, bool clockwise, ArcKind kind,
               bool continueFigure)
{
    const Ellipse e(box);
    const double from = e.AngleOf(start);
    double sweep = e.AngleOf(end) - from;
    if (clockwise) {
        // A clockwise sweep is made negative, and a sweep that rounding leaves just past a full
        // turn is clamped to exactly −2π.
        while (sweep >= 0)
            sweep -= 2 * kPi;
        if (sweep < -2 * kPi + 1e-12)
            sweep = -2 * kPi;
    } else {
        // A counter-clockwise sweep is made positive and greater than zero.
        while (sweep <= 0)
            sweep += 2 * kPi;
    }
    // Equal rays: the whole ellipse.
    if (std::abs(std::abs(sweep) - 2 * kPi) < 1e-12 || std::abs(sweep) < 1e-12)
        sweep = clockwise ? -2 * kPi : 2 * kPi;

    if (kind == ArcKind::Pie) {
        // A pie starts at the centre and draws its first radius to the arc's start.
        path.MoveTo({e.cx, e.cy});
        path.LineTo(e.At(from));
    } else if (continueFigure && !path.elements.empty()) {
        path.LineTo(e.At(from));
    } else {
        path.MoveTo(e.At(from));
    }
    AppendSweep(path, e, from, from + sweep);
    // Closing a chord draws the straight line back to the arc's start; closing a pie draws it back
    // to the centre.
    if (kind != ArcKind::Arc)
        path.Close();
}

TPointF ArcEndPoint(TRectF box, TPointF end)
{
    const Ellipse e(box);
    // The end point is projected onto the ellipse along its ray from the centre.
    return e.At(e.AngleOf(end));
}

CanvasPath Transformed(const CanvasPath& path, const Affine& transform)
{
    // The copy keeps the element kinds, and every control and end point is mapped.
    CanvasPath out = path;
    for (auto& element : out.elements)
        for (auto& p : element.points)
            p = transform.Apply(p);
    return out;
}

} // namespace ruvelt
