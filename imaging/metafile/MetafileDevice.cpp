/*
 * Carries out every drawing call of both metafile players. It keeps the drawing state with its
 * save stack, the object table and the path bracket. Each figure is built in logical units, mapped
 * through LogicalToCanvas (world, then page, then device to canvas), and then either drawn at once
 * or, between BeginPath and EndPath, added to path_ in canvas coordinates. Every draw is charged
 * against one shared budget before it reaches the canvas, and Charge throws PlaybackBudgetSpent
 * once the total goes past kBudget, so the call that crosses the limit is never drawn.
 */
#include "imaging/metafile/MetafileDevice.h"

#include <algorithm>
#include <cmath>

namespace ruvelt {

namespace {

// The stock objects an enhanced metafile selects by number.
enum : std::uint32_t {
    WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4, NULL_BRUSH = 5,
    WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, OEM_FIXED_FONT = 10, DEFAULT_GUI_FONT = 17, DC_BRUSH = 18,
    DC_PEN = 19,
};

// How ModifyWorldTransform combines.
enum : std::uint32_t { MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4 };

// Raster operations without a source.
enum : std::uint32_t { PATCOPY = 0x00F00021, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062 };

// Millimetres per logical unit for the fixed map modes. For example, MM_TWIPS gives 25.4 / 1440,
// about 0.0176 mm. The 0 returned for every other mode tells LogicalToCanvas to use extents or no
// scaling.
double MmPerUnit(std::uint32_t mapMode)
{
    switch (mapMode) {
    case MM_LOMETRIC: return 0.1;
    case MM_HIMETRIC: return 0.01;
    case MM_LOENGLISH: return 0.254;
    case MM_HIENGLISH: return 0.0254;
    case MM_TWIPS: return 25.4 / 1440;
    default: return 0;
    }
}

// The bitmap's row or column at position, within its size.
int SourceIndex(double position, int size)
{
    // Samples the nearest pixel below the position and pins it inside the bitmap: with size 4, 3.7
    // gives 3, -0.2 gives 0 and 4.0 gives 3.
    return static_cast<int>(std::clamp(std::floor(position), 0.0, static_cast<double>(size - 1)));
}

bool UsesExtents(std::uint32_t mapMode)
{
    return mapMode == MM_ISOTROPIC || mapMode == MM_ANISOTROPIC;
}

// A transform from the file may hold infinities or NaNs, or make them; such
// points are not drawn.
bool Finite(TPointF p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool Finite(const CanvasPath& path)
{
    // A single non-finite coordinate anywhere rejects the whole figure.
    return std::all_of(path.elements.begin(), path.elements.end(), [](const CanvasPath::Element& e) {
        return std::all_of(std::begin(e.points), std::end(e.points), [](TPointF p) { return Finite(p); });
    });
}

// How far a figure on the canvas reaches: the width and height of the box
// round its points, counted up to 2^22 pixels (a sixteenth of the budget).
double Reach(const CanvasPath& path)
{
    // 2^22 = 4194304 pixels. At kPixelsPerUnit 4 that is 2^20 units, a sixteenth of kBudget's
    // 2^24.
    constexpr double kMaxReach = 1 << 22;
    std::optional<TRectF> box;
    for (const CanvasPath::Element& e : path.elements) {
        // Only the points an element uses count: three for a cubic, none for Close, and one for a
        // move or a line.
        const int count = e.op == CanvasPath::Op::CubicTo ? 3 : e.op == CanvasPath::Op::Close ? 0 : 1;
        for (int i = 0; i < count; ++i) {
            const TPointF p = e.points[i];
            if (!box)
                box = TRectF{p.x, p.y, p.x, p.y};
            box = TRectF{std::min(box->left, p.x), std::min(box->top, p.y), std::max(box->right, p.x),
                         std::max(box->bottom, p.y)};
        }
    }
    if (!box)
        return 0;
    // Width plus height of the box, so a figure 100 by 50 has a reach of 150.
    const double reach = box->right - box->left + box->bottom - box->top;
    // The comparison is false for NaN and for +infinity, so both of those take the cap.
    return reach < kMaxReach ? reach : kMaxReach; // infinities and NaNs too
}

void AppendFigure(CanvasPath& to, const CanvasPath& figure)
{
    // No move is added, so the copied elements continue whatever figure `to` ends with unless they
    // begin with their own move.
    to.elements.insert(to.elements.end(), figure.elements.begin(), figure.elements.end());
}

} // namespace

MetafileDevice::MetafileDevice(TCanvas& canvas, const Setup& setup)
    : canvas_(canvas), setup_(setup), objects_(setup.objectCount)
{
}

void MetafileDevice::ChargeFigure(const CanvasPath& canvasPath)
{
    // Cost is 16 for the call, one per element, and one per four pixels of reach. For example, a
    // three-element line spanning 100 by 50 costs 16 + 3 + 150 / 4 = 56.
    Charge(kCallCost + canvasPath.elements.size() + static_cast<std::uint64_t>(Reach(canvasPath) / kPixelsPerUnit));
}

void MetafileDevice::Charge(std::uint64_t units)
{
    // spent_ is never reset, so the budget covers the whole playback. The charge comes before the
    // canvas call, so a draw that overflows the budget is not made.
    spent_ += units;
    if (spent_ > kBudget)
        throw PlaybackBudgetSpent();
}

// Mapping ---------------------------------------------------------------

void MetafileDevice::SetMapMode(std::uint32_t mode)
{
    // Values outside the range MM_TEXT..MM_ANISOTROPIC keep the current mode.
    if (mode >= MM_TEXT && mode <= MM_ANISOTROPIC)
        state_.mapMode = mode;
}

void MetafileDevice::SetWindowExt(TPointF extent)
{
    // A zero extent would make LogicalToCanvas divide by zero. The mode is checked first, so an
    // extent record that arrives before the map mode becomes isotropic or anisotropic is dropped.
    if (UsesExtents(state_.mapMode) && extent.x != 0 && extent.y != 0)
        state_.windowExt = extent;
}

void MetafileDevice::SetViewportExt(TPointF extent)
{
    if (UsesExtents(state_.mapMode) && extent.x != 0 && extent.y != 0)
        state_.viewportExt = extent;
}

void MetafileDevice::ModifyWorldTransform(const Affine& transform, std::uint32_t mode)
{
    switch (mode) {
    case MWT_IDENTITY: state_.world = Affine{}; break;
    // transform.Then(world) applies the record's transform first; the next case applies it after
    // the existing world transform.
    case MWT_LEFTMULTIPLY: state_.world = transform.Then(state_.world); break;
    case MWT_RIGHTMULTIPLY: state_.world = state_.world.Then(transform); break;
    case MWT_SET: state_.world = transform; break;
    default: break;
    }
}

Affine MetafileDevice::LogicalToCanvas() const
{
    const DcState& s = state_;
    double sx = 1, sy = 1;
    // The fixed modes scale by pixels per millimetre and turn y round, because their y axis points
    // up. For example, MM_LOMETRIC at 96 / 25.4 pixels per mm gives about 0.378 pixels per unit.
    if (const double mm = MmPerUnit(s.mapMode); mm != 0) {
        sx = setup_.pixelsPerMmX * mm;
        sy = -setup_.pixelsPerMmY * mm;
    } else if (UsesExtents(s.mapMode)) {
        // For example, a viewport extent of 200 over a window extent of 1000 gives a scale of 0.2.
        sx = s.viewportExt.x / s.windowExt.x;
        sy = s.viewportExt.y / s.windowExt.y;
        if (s.mapMode == MM_ISOTROPIC) {
            // Both axes take the smaller magnitude and keep their own signs: sx 0.2 and sy -0.5
            // become 0.2 and -0.2.
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
    }
    // Maps the window origin onto the viewport origin: x' = (x - windowOrg.x) * sx +
    // viewportOrg.x. MM_TEXT leaves both scales at 1.
    const Affine page{sx, 0, 0, sy, s.viewportOrg.x - s.windowOrg.x * sx, s.viewportOrg.y - s.windowOrg.y * sy};
    // Applied in this order: world transform, then page, then the reference device's pixels onto
    // the canvas.
    return s.world.Then(page).Then(setup_.deviceToCanvas);
}

bool MetafileDevice::ArcsClockwiseOnCanvas() const
{
    // Arcs turn the stated way as the picture shows them, so a mapping that
    // flips an axis turns the figure's direction in logical units round.
    return state_.arcsClockwise != (LogicalToCanvas().Determinant() < 0);
}

// Objects ---------------------------------------------------------------

void MetafileDevice::CreateObject(MetafileObject object)
{
    // The set of free slots is built lazily from the slots that are empty at the first
    // CreateObject. From then on, DeleteObject adds freed slots to it.
    if (!freeSlots_) {
        freeSlots_.emplace();
        for (std::uint32_t i = 0; i < objects_.size(); ++i)
            if (std::holds_alternative<std::monostate>(objects_[i]))
                freeSlots_->insert(freeSlots_->end(), i);
    }
    // When the table is full, the new object is dropped.
    if (freeSlots_->empty())
        return;
    // std::set is ordered, so begin() is the lowest free index.
    const std::uint32_t slot = *freeSlots_->begin();
    freeSlots_->erase(freeSlots_->begin());
    objects_[slot] = std::move(object);
}

void MetafileDevice::CreateObjectAt(std::uint32_t index, MetafileObject object)
{
    if (index < objects_.size())
        objects_[index] = std::move(object);
}

void MetafileDevice::SelectObject(std::uint32_t index)
{
    if (index >= objects_.size())
        return;
    const MetafileObject& object = objects_[index];
    // An empty slot, or an object of another kind, leaves the state unchanged. The state keeps a
    // copy of the selected object, so deleting it later does not change the current pen, brush or
    // font.
    if (const auto* pen = std::get_if<LogPen>(&object))
        state_.pen = *pen;
    else if (const auto* brush = std::get_if<LogBrush>(&object))
        state_.brush = *brush;
    else if (const auto* font = std::get_if<LogFont>(&object))
        state_.font = *font;
}

void MetafileDevice::SelectStockObject(std::uint32_t stock)
{
    // The brush fields are, in order: null flag, style and colour.
    auto solidBrush = [this](std::uint8_t level) { state_.brush = {false, TBrushStyle::Solid, {level, level, level}}; };
    switch (stock) {
    // DC_BRUSH is played as white and DC_PEN as black.
    case WHITE_BRUSH: case DC_BRUSH: solidBrush(255); break;
    case LTGRAY_BRUSH: solidBrush(192); break;
    case GRAY_BRUSH: solidBrush(128); break;
    case DKGRAY_BRUSH: solidBrush(64); break;
    case BLACK_BRUSH: solidBrush(0); break;
    case NULL_BRUSH: state_.brush = {true, TBrushStyle::Clear, {}}; break;
    // Width 0 makes this a thin pen; CanvasPen gives it a zero width and measures its dashes in
    // reference-device pixels.
    case WHITE_PEN: state_.pen = {TPenStyle::Solid, 0, {255, 255, 255}}; break;
    case BLACK_PEN: case DC_PEN: state_.pen = {TPenStyle::Solid, 0, {0, 0, 0}}; break;
    case NULL_PEN: state_.pen = {TPenStyle::Null, 0, {}}; break;
    default:
        // Stock numbers 10 through 17 reset the font to a default LogFont; 9 and numbers above 19
        // change nothing.
        if (stock >= OEM_FIXED_FONT && stock <= DEFAULT_GUI_FONT)
            state_.font = LogFont{};
        break;
    }
}

void MetafileDevice::DeleteObject(std::uint32_t index)
{
    if (index >= objects_.size())
        return;
    objects_[index] = std::monostate{};
    // Before the set exists, nothing needs to be added here: the freed slot is found when the set
    // is built.
    if (freeSlots_)
        freeSlots_->insert(index);
}

void MetafileDevice::SaveDC()
{
    // Once one save has gone past the limit, later saves are only counted as well, so that stored
    // states always lie below counted ones.
    if (saved_.size() < kMaxSaveDepth && savedBeyondLimit_ == 0)
        saved_.push_back(state_);
    else
        ++savedBeyondLimit_; // counted, so later restores still pair up
}

void MetafileDevice::RestoreDC(int which)
{
    const auto total = static_cast<long long>(saved_.size() + savedBeyondLimit_);
    // A positive value counts from 1: which 1 gives level 0. A negative value counts back from the
    // top: with 3 saves, which -1 gives level 2, the most recent save.
    const long long level = which > 0 ? which - 1LL : total + which;
    if (which == 0 || level < 0 || level >= total)
        return;
    // The restored state and every later one are dropped, and so are the counted-only saves, since
    // they all lie above it.
    if (level < static_cast<long long>(saved_.size())) {
        state_ = saved_[static_cast<std::size_t>(level)];
        saved_.resize(static_cast<std::size_t>(level));
        savedBeyondLimit_ = 0;
    } else {
        // The target is a counted-only save, so there is no state to restore; only the count
        // drops. For example, with 1024 stored and 5 counted (total 1029), which -2 gives level
        // 1027 and leaves 3 counted.
        savedBeyondLimit_ = static_cast<std::size_t>(level) - saved_.size();
    }
}

// Drawing ---------------------------------------------------------------

std::optional<TPen> MetafileDevice::CanvasPen() const
{
    const LogPen& pen = state_.pen;
    if (pen.style == TPenStyle::Null)
        return std::nullopt;
    // The square root of the absolute determinant is the mapping's average linear scale. A uniform
    // scale of 2 doubles the width; scales of 4 and 1 also give 2.
    const double scale = std::sqrt(std::abs(LogicalToCanvas().Determinant()));
    const double width = pen.width * scale;
    TPen out{pen.color, std::isfinite(width) ? width : 0, pen.style, pen.cap, pen.join, state_.miterLimit, {}};
    if (pen.style == TPenStyle::User) {
        // A thin pen's lengths are the reference device's pixels.
        const double unit = pen.width > 0 ? scale : std::sqrt(std::abs(setup_.deviceToCanvas.Determinant()));
        for (const double length : pen.dashes)
            out.dashes.push_back(length * unit);
        // A single non-finite dash length turns the pen solid.
        if (!std::all_of(out.dashes.begin(), out.dashes.end(), [](double d) { return std::isfinite(d); }))
            out.style = TPenStyle::Solid;
    }
    return out;
}

std::optional<TBrush> MetafileDevice::CanvasBrush() const
{
    const LogBrush& brush = state_.brush;
    if (brush.null)
        return std::nullopt;
    return TBrush{brush.color, brush.style, {}};
}

void MetafileDevice::DrawOnCanvas(const CanvasPath& canvasPath, bool stroked, bool filled)
{
    // An empty figure, or one with a non-finite point, is neither drawn nor charged.
    if (canvasPath.elements.empty() || !Finite(canvasPath))
        return;
    const std::optional<TPen> pen = stroked ? CanvasPen() : std::nullopt;
    const std::optional<TBrush> brush = filled ? CanvasBrush() : std::nullopt;
    // When there is neither a pen nor a brush to use, nothing is drawn and nothing is charged.
    if (!pen && !brush)
        return;
    ChargeFigure(canvasPath);
    canvas_.DrawPath(canvasPath, pen ? &*pen : nullptr, brush ? &*brush : nullptr, state_.fillRule);
}

void MetafileDevice::Output(const CanvasPath& logical, bool filled)
{
    // The figure is mapped now, so a later change of mapping does not move figures already in the
    // path.
    const CanvasPath onCanvas = Transformed(logical, LogicalToCanvas());
    if (inPath_) {
        // Inside a bracket, only the elements are charged; the reach is charged when the path is
        // drawn.
        if (!Finite(onCanvas))
            return;
        Charge(onCanvas.elements.size());
        AppendFigure(path_, onCanvas);
        return;
    }
    DrawOnCanvas(onCanvas, true, filled);
}

void MetafileDevice::ContinueFigure()
{
    // A line goes on from the current position: from the path's last point
    // when the figure there is open and ends at it, else from a new figure.
    const TPointF at = LogicalToCanvas().Apply(state_.position);
    const auto& elements = path_.elements;
    const bool continues = !elements.empty() && elements.back().op != CanvasPath::Op::Close &&
                           elements.back().points[elements.back().op == CanvasPath::Op::CubicTo ? 2 : 0] == at;
    if (!continues)
        path_.MoveTo(at);
}

void MetafileDevice::MoveTo(TPointF p)
{
    state_.position = p;
}

void MetafileDevice::LineTo(TPointF p)
{
    PolylineTo(std::span<const TPointF>(&p, 1));
}

void MetafileDevice::Polyline(std::span<const TPointF> points)
{
    // Fewer than two points draw nothing. Polyline never moves the current position.
    if (points.size() < 2)
        return;
    CanvasPath path;
    path.MoveTo(points[0]);
    for (const TPointF& p : points.subspan(1))
        path.LineTo(p);
    Output(path, false);
}

void MetafileDevice::PolylineTo(std::span<const TPointF> points)
{
    if (points.empty())
        return;
    if (inPath_) {
        // Inside a bracket, the mapped points extend the open figure directly, without going
        // through Output.
        ContinueFigure();
        const Affine map = LogicalToCanvas();
        Charge(points.size());
        for (const TPointF& p : points)
            path_.LineTo(map.Apply(p));
    } else {
        CanvasPath path;
        path.MoveTo(state_.position);
        for (const TPointF& p : points)
            path.LineTo(p);
        Output(path, false);
    }
    // In either case, the current position ends at the last point.
    state_.position = points.back();
}

void MetafileDevice::PolyBezier(std::span<const TPointF> points)
{
    if (points.size() < 4)
        return;
    CanvasPath path;
    path.MoveTo(points[0]);
    // After the start point, only whole groups of three are used: with 6 points one curve is drawn
    // from points 1 to 3, and points 4 and 5 are ignored.
    for (std::size_t i = 1; i + 2 < points.size(); i += 3)
        path.CubicTo(points[i], points[i + 1], points[i + 2]);
    Output(path, false);
}

void MetafileDevice::PolyBezierTo(std::span<const TPointF> points)
{
    // Rounds down to whole curves: 7 points give 6, and fewer than 3 do nothing.
    const std::size_t usable = points.size() / 3 * 3;
    if (usable == 0)
        return;
    CanvasPath curves;
    for (std::size_t i = 0; i < usable; i += 3)
        curves.CubicTo(points[i], points[i + 1], points[i + 2]);
    if (inPath_) {
        ContinueFigure();
        const CanvasPath onCanvas = Transformed(curves, LogicalToCanvas());
        Charge(onCanvas.elements.size());
        AppendFigure(path_, onCanvas);
    } else {
        CanvasPath path;
        path.MoveTo(state_.position);
        AppendFigure(path, curves);
        Output(path, false);
    }
    state_.position = points[usable - 1];
}

void MetafileDevice::Polygon(std::span<const TPointF> points)
{
    const std::uint32_t count = static_cast<std::uint32_t>(points.size());
    PolyPolygon(points, std::span<const std::uint32_t>(&count, 1));
}

void MetafileDevice::PolyPolygon(std::span<const TPointF> points, std::span<const std::uint32_t> counts)
{
    CanvasPath path;
    std::size_t at = 0;
    for (const std::uint32_t count : counts) {
        // Figures of fewer than two points are skipped but still advance the offset. All figures
        // share one path, so under the alternate fill rule a figure inside another becomes a hole.
        if (count >= 2) {
            path.MoveTo(points[at]);
            for (std::size_t i = 1; i < count; ++i)
                path.LineTo(points[at + i]);
            path.Close();
        }
        at += count;
    }
    Output(path, true);
}

void MetafileDevice::PolyPolyline(std::span<const TPointF> points, std::span<const std::uint32_t> counts)
{
    std::size_t at = 0;
    for (const std::uint32_t count : counts) {
        // Each figure is drawn and charged on its own and keeps its own dash pattern; consecutive
        // figures are not joined.
        Polyline(points.subspan(at, count));
        at += count;
    }
}

void MetafileDevice::Rectangle(TRectF box)
{
    Output(RectangleFigure(box), true);
}

void MetafileDevice::RoundRect(TRectF box, double cornerWidth, double cornerHeight)
{
    Output(RoundRectFigure(box, cornerWidth, cornerHeight), true);
}

void MetafileDevice::Ellipse(TRectF box)
{
    Output(EllipseFigure(box), true);
}

void MetafileDevice::Arc(TRectF box, TPointF start, TPointF end, ArcKind kind)
{
    CanvasPath path;
    // The direction is found under the current mapping, so a flipped axis reverses it.
    AppendArc(path, box, start, end, ArcsClockwiseOnCanvas(), kind);
    // Chords and pies are filled; a plain arc is only stroked.
    Output(path, kind != ArcKind::Arc);
}

void MetafileDevice::ArcTo(TRectF box, TPointF start, TPointF end)
{
    CanvasPath path;
    path.MoveTo(state_.position);
    AppendArc(path, box, start, end, ArcsClockwiseOnCanvas(), ArcKind::Arc, true);
    if (inPath_) {
        ContinueFigure();
        CanvasPath onCanvas = Transformed(path, LogicalToCanvas());
        onCanvas.elements.erase(onCanvas.elements.begin()); // the figure is already at the current position
        Charge(onCanvas.elements.size());
        AppendFigure(path_, onCanvas);
    } else {
        Output(path, false);
    }
    // Inside a bracket or not, the current position moves to the arc's end point.
    state_.position = ArcEndPoint(box, end);
}

void MetafileDevice::GradientRect(TPointF corner, TColor cornerColor, TPointF opposite, TColor oppositeColor,
                                  bool vertical)
{
    const Affine map = LogicalToCanvas();
    const CanvasPath onCanvas = Transformed(RectangleFigure({corner.x, corner.y, opposite.x, opposite.y}), map);
    if (!Finite(onCanvas))
        return;
    // The colour changes along one pair of sides and holds along the other;
    // a transform may shear them, so the gradient's line is taken square to
    // the sides of one colour, as far as the sides it runs along reach.
    const TPointF start = map.Apply(corner);
    const TPointF runEnd = map.Apply(vertical ? TPointF{corner.x, opposite.y} : TPointF{opposite.x, corner.y});
    const TPointF holdEnd = map.Apply(vertical ? TPointF{opposite.x, corner.y} : TPointF{corner.x, opposite.y});
    const TPointF run{runEnd.x - start.x, runEnd.y - start.y}, hold{holdEnd.x - start.x, holdEnd.y - start.y};
    // Turning the hold side by 90 degrees gives the gradient direction. For example, corner (0,0)
    // and opposite (100,50) under the identity give run (100,0) and hold (0,50), so square is
    // (-50,0). Then reach is -5000 / 2500 = -2, and the gradient runs from (0,0) to (100,0).
    TPointF square{-hold.y, hold.x};
    if (square.x == 0 && square.y == 0)
        square = run;
    const double length2 = square.x * square.x + square.y * square.y;
    if (length2 == 0)
        return;
    const double reach = (run.x * square.x + run.y * square.y) / length2;
    TBrush brush{cornerColor, TBrushStyle::LinearGradient, {}};
    brush.gradient = {start, {start.x + square.x * reach, start.y + square.y * reach}, oppositeColor};
    ChargeFigure(onCanvas);
    // The fill does not use the current pen, brush or fill rule.
    canvas_.DrawPath(onCanvas, nullptr, &brush, FillRule::Alternate);
}

void MetafileDevice::FillCanvasRect(const CanvasPath& canvasPath, TColor color)
{
    if (!Finite(canvasPath))
        return;
    const TBrush brush{color, TBrushStyle::Solid, {}};
    ChargeFigure(canvasPath);
    canvas_.DrawPath(canvasPath, nullptr, &brush, FillRule::Alternate);
}

void MetafileDevice::Text(TPointF origin, std::string text, const std::optional<TRectF>& opaqueRect, double advance)
{
    // Text inside a path bracket is dropped, opaque rectangle included.
    if (inPath_)
        return;
    const Affine map = LogicalToCanvas();
    if (opaqueRect)
        FillCanvasRect(Transformed(RectangleFigure(*opaqueRect), map), state_.backColor);
    if (text.empty())
        return;

    const DcState& s = state_;
    const bool updateCp = (s.textAlign & TA_UPDATECP) != 0;
    CanvasText out;
    out.origin = map.Apply(updateCp ? s.position : origin);
    // The font height is scaled by the length of the map's (m21, m22) pair, so rotation does not
    // shrink it.
    const double height = std::abs(static_cast<double>(s.font.height)) * std::hypot(map.m21, map.m22);
    // The ratio of the reference device's x scale to its y scale stretches glyphs when its pixels
    // are not square.
    const double widthScale = std::abs(setup_.deviceToCanvas.m11 / setup_.deviceToCanvas.m22);
    if (!Finite(out.origin) || !std::isfinite(height) || !std::isfinite(widthScale) || widthScale == 0)
        return;
    out.text = std::move(text);
    out.font.face = s.font.face;
    // A zero height leaves the canvas font's default height.
    if (s.font.height != 0)
        out.font.height = height;
    // A positive LogFont height is a cell height; a negative one is a character height.
    out.font.cellHeight = s.font.height > 0;
    out.font.widthScale = widthScale;
    out.font.weight = s.font.weight;
    out.font.italic = s.font.italic;
    out.font.underline = s.font.underline;
    out.font.strikeOut = s.font.strikeOut;
    // Escapement is stored in tenths of a degree: 900 gives 90.
    out.font.angle = s.font.escapement / 10.0;
    out.color = s.textColor;
    out.opaque = s.opaqueBackground;
    out.background = s.backColor;
    // TA_CENTER covers both horizontal bits and TA_BASELINE both vertical ones, so each mask
    // isolates one alignment field.
    const std::uint32_t horizontal = s.textAlign & TA_CENTER, vertical = s.textAlign & TA_BASELINE;
    out.hAlign = horizontal == TA_CENTER ? HorizontalAlign::Center
                 : horizontal == TA_RIGHT ? HorizontalAlign::Right
                                          : HorizontalAlign::Left;
    out.vAlign = vertical == TA_BASELINE ? VerticalAlign::Baseline
                 : vertical == TA_BOTTOM ? VerticalAlign::Bottom
                                         : VerticalAlign::Top;
    // Charged per byte of text, plus the call.
    Charge(kCallCost + out.text.size());
    canvas_.DrawText(out);
    if (updateCp)
        state_.position.x += advance;
}

void MetafileDevice::StretchDib(const Placement& dest, const Placement& src, const DibPixels& bitmap, bool srcFromBottom)
{
    // A zero size on either side draws nothing, as does any call inside a path bracket.
    if (inPath_ || dest.width == 0 || dest.height == 0 || src.width == 0 || src.height == 0)
        return;
    // The corners on the canvas; a rotation is drawn as its bounding box.
    const Affine map = LogicalToCanvas();
    const TPointF p0 = map.Apply({dest.x, dest.y});
    const TPointF p1 = map.Apply({dest.x + dest.width, dest.y + dest.height});
    if (!Finite(p0) || !Finite(p1))
        return;
    const TRectF& clip = setup_.playRect;
    // The box of the two mapped corners, cut to playRect.
    const double left = std::max(std::min(p0.x, p1.x), clip.left), right = std::min(std::max(p0.x, p1.x), clip.right);
    const double top = std::max(std::min(p0.y, p1.y), clip.top), bottom = std::min(std::max(p0.y, p1.y), clip.bottom);
    if (right <= left || bottom <= top)
        return;
    // Rounded out to whole canvas pixels; the charge per pixel is taken before the image is
    // allocated.
    const int x0 = static_cast<int>(std::floor(left)), x1 = static_cast<int>(std::ceil(right));
    const int y0 = static_cast<int>(std::floor(top)), y1 = static_cast<int>(std::ceil(bottom));
    Charge(kCallCost + static_cast<std::uint64_t>(x1 - x0) * static_cast<std::uint64_t>(y1 - y0));

    // Converts a bottom-up y into a row from the top: height 100, y 10 and height 20 give row 70.
    const double srcTop = srcFromBottom && !bitmap.Format().topDown ? bitmap.Height() - src.y - src.height : src.y;
    PixelImage image;
    image.width = x1 - x0;
    image.height = y1 - y0;
    image.bgra.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    for (int y = y0; y < y1; ++y) {
        // The pixel centre's fraction between the mapped corners. When p1 lies above p0 the
        // fraction runs backwards, which mirrors the image.
        const double ty = (y + 0.5 - p0.y) / (p1.y - p0.y);
        const int sy = SourceIndex(srcTop + ty * src.height, bitmap.Height());
        std::uint8_t* row = image.Row(y - y0);
        for (int x = x0; x < x1; ++x) {
            const double tx = (x + 0.5 - p0.x) / (p1.x - p0.x);
            const int sx = SourceIndex(src.x + tx * src.width, bitmap.Width());
            const Bgra p = bitmap.Pixel(sx, sy);
            std::uint8_t* px = row + (x - x0) * 4;
            px[0] = p.b;
            px[1] = p.g;
            px[2] = p.r;
            // Every pixel is written fully opaque.
            px[3] = 255;
        }
    }
    canvas_.DrawImage({static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1),
                       static_cast<double>(y1)},
                      image);
}

void MetafileDevice::PatBlt(const Placement& dest, std::uint32_t rop)
{
    if (inPath_)
        return;
    const CanvasPath onCanvas = Transformed(
        RectangleFigure({dest.x, dest.y, dest.x + dest.width, dest.y + dest.height}), LogicalToCanvas());
    // Any raster operation other than these three draws nothing.
    if (rop == BLACKNESS)
        FillCanvasRect(onCanvas, {0, 0, 0});
    else if (rop == WHITENESS)
        FillCanvasRect(onCanvas, {255, 255, 255});
    else if (rop == PATCOPY)
        DrawOnCanvas(onCanvas, false, true);
}

// Paths -----------------------------------------------------------------

void MetafileDevice::BeginPath()
{
    // Starting a path discards any path not yet drawn.
    path_ = CanvasPath{};
    inPath_ = true;
}

void MetafileDevice::AbortPath()
{
    path_ = CanvasPath{};
    inPath_ = false;
}

void MetafileDevice::CloseFigure()
{
    // An empty path, or one that has just been closed, gets no second Close.
    if (inPath_ && !path_.elements.empty() && path_.elements.back().op != CanvasPath::Op::Close)
        path_.Close();
}

void MetafileDevice::DrawCurrentPath(bool stroked, bool filled)
{
    if (inPath_)
        return; // GDI refuses to draw a path that is still open
    // The path is cleared after drawing, so a second fill or stroke draws nothing.
    DrawOnCanvas(path_, stroked, filled);
    path_ = CanvasPath{};
}

} // namespace ruvelt
