#pragma once

#include "imaging/bitmap/DibPixels.h"
#include "imaging/canvas/Canvas.h"
#include "imaging/metafile/DeviceContextState.h"
#include "imaging/metafile/MetafileShapes.h"

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace ruvelt {

// Thrown by the device when playback has cost its whole budget; the player
// ends playback there, keeping what has been drawn.
struct PlaybackBudgetSpent {};

// A rectangle as the bitmap records give one: a corner and a size, which
// may be negative.
struct Placement {
    double x = 0, y = 0, width = 0, height = 0;
};

// What both metafile players draw on: the drawing state with its save stack,
// the object table, the current path, and the mapping from the metafile's
// logical units to the canvas. The players decode records; everything they
// draw comes here in logical units, and here it is mapped and drawn.
class MetafileDevice {
public:
    struct Setup {
        TRectF playRect;        // where the picture is played; images are cut to it
        Affine deviceToCanvas;  // from the metafile's device pixels to the canvas
        double pixelsPerMmX = 96 / 25.4, pixelsPerMmY = 96 / 25.4; // for the fixed map modes
        std::size_t objectCount = 0;
    };

    // The work a playback may do, in units of one point, one image pixel,
    // four pixels of a figure's reach or a sixteenth of a canvas call: a few
    // seconds of drawing at most. A line a million pixels long takes the
    // canvas tens of milliseconds to stroke, one across the preview a
    // hundredth of that.
    static constexpr std::uint64_t kBudget = std::uint64_t{1} << 24;
    static constexpr std::uint64_t kCallCost = 16;
    static constexpr double kPixelsPerUnit = 4;
    static constexpr std::size_t kMaxSaveDepth = 1024;

    MetafileDevice(TCanvas& canvas, const Setup& setup);

    DcState& State() { return state_; }
    const DcState& State() const { return state_; }

    // Mapping. The extents take effect in the isotropic and anisotropic map
    // modes only, and a zero extent is refused, as GDI does.
    void SetMapMode(std::uint32_t mode);
    void SetWindowOrg(TPointF origin) { state_.windowOrg = origin; }
    void SetWindowExt(TPointF extent);
    void SetViewportOrg(TPointF origin) { state_.viewportOrg = origin; }
    void SetViewportExt(TPointF extent);
    void SetWorldTransform(const Affine& transform) { state_.world = transform; }
    // GDI's modes: 1 identity, 2 transform first then world, 3 world first then transform, 4 set.
    void ModifyWorldTransform(const Affine& transform, std::uint32_t mode);
    Affine LogicalToCanvas() const;

    // The object table. CreateObject takes the lowest free slot, as a Windows
    // metafile's records expect; CreateObjectAt the slot an enhanced
    // metafile's record names. Indexes outside the table are ignored.
    void CreateObject(MetafileObject object);
    void CreateObjectAt(std::uint32_t index, MetafileObject object);
    void SelectObject(std::uint32_t index);
    void SelectStockObject(std::uint32_t stock);
    void DeleteObject(std::uint32_t index);

    void SaveDC();
    // Negative: that many levels back; positive: the saved state of that number.
    void RestoreDC(int which);

    // Drawing, in logical units.
    void MoveTo(TPointF p);
    void LineTo(TPointF p);
    void Polyline(std::span<const TPointF> points);
    void PolylineTo(std::span<const TPointF> points);
    void PolyBezier(std::span<const TPointF> points);
    void PolyBezierTo(std::span<const TPointF> points);
    void Polygon(std::span<const TPointF> points);
    // counts[i] points of points form figure i; the player has checked that
    // the counts add up to no more than points holds.
    void PolyPolygon(std::span<const TPointF> points, std::span<const std::uint32_t> counts);
    void PolyPolyline(std::span<const TPointF> points, std::span<const std::uint32_t> counts);
    void Rectangle(TRectF box);
    void RoundRect(TRectF box, double cornerWidth, double cornerHeight);
    void Ellipse(TRectF box);
    void Arc(TRectF box, TPointF start, TPointF end, ArcKind kind);
    void ArcTo(TRectF box, TPointF start, TPointF end);

    // Text at origin (or at the current position under TA_UPDATECP, which
    // then moves on by advance). opaqueRect, when given, is filled with the
    // background colour first.
    void Text(TPointF origin, std::string text, const std::optional<TRectF>& opaqueRect, double advance);

    // The part src (in the bitmap's pixels) of the bitmap stretched over
    // dest (logical); a negative size mirrors. srcFromBottom: src's y counts from the bottom row of a
    // bottom-up bitmap, as StretchDIBits counts it.
    void StretchDib(const Placement& dest, const Placement& src, const DibPixels& bitmap, bool srcFromBottom);
    // The rectangle between two corners, its colour running evenly from the
    // first corner's to the other's: across it (left to right in logical
    // units), or down it when vertical. The brush and pen play no part.
    void GradientRect(TPointF corner, TColor cornerColor, TPointF opposite, TColor oppositeColor, bool vertical);
    // dest filled by the raster operations that need no source: the brush,
    // black or white.
    void PatBlt(const Placement& dest, std::uint32_t rop);

    // Paths: between BeginPath and EndPath, drawing adds figures to the path
    // instead; FillPath, StrokePath and StrokeAndFillPath draw it once.
    void BeginPath();
    void EndPath() { inPath_ = false; }
    void AbortPath();
    void CloseFigure();
    void FillPath() { DrawCurrentPath(false, true); }
    void StrokePath() { DrawCurrentPath(true, false); }
    void StrokeAndFillPath() { DrawCurrentPath(true, true); }

private:
    void Charge(std::uint64_t units);
    // A call that draws the figure: its points and its reach.
    void ChargeFigure(const CanvasPath& canvasPath);
    // A figure in logical units: drawn, or added to the path in a bracket.
    void Output(const CanvasPath& logical, bool filled);
    void DrawOnCanvas(const CanvasPath& canvasPath, bool stroked, bool filled);
    void DrawCurrentPath(bool stroked, bool filled);
    // In a path bracket, the figure a line continues.
    void ContinueFigure();
    bool ArcsClockwiseOnCanvas() const;
    std::optional<TPen> CanvasPen() const;
    std::optional<TBrush> CanvasBrush() const;
    void FillCanvasRect(const CanvasPath& canvasPath, TColor color);

    TCanvas& canvas_;
    Setup setup_;
    DcState state_;
    std::vector<DcState> saved_;
    std::size_t savedBeyondLimit_ = 0;
    std::vector<MetafileObject> objects_;
    std::optional<std::set<std::uint32_t>> freeSlots_;
    CanvasPath path_; // canvas coordinates, as GDI keeps a path in device units
    bool inPath_ = false;
    std::uint64_t spent_ = 0;
};

} // namespace ruvelt
