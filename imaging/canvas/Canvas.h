#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ruvelt {

struct TColor {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const TColor&, const TColor&) = default;
};

struct TRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TPointF {
    double x = 0, y = 0;
    friend bool operator==(const TPointF&, const TPointF&) = default;
};

struct TRectF {
    double left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const TRectF&, const TRectF&) = default;
};

// Pixels handed to a canvas: rows top first, four bytes a pixel in the order
// blue, green, red, alpha (QImage's ARGB32 on a little-endian machine). When
// hasAlpha is false the fourth byte means nothing and the pixels are copied
// as they stand; otherwise they are composited over what lies beneath.
struct PixelImage {
    int width = 0, height = 0;
    bool hasAlpha = false;
    std::vector<std::uint8_t> bgra;

    std::uint8_t* Row(int y) { return bgra.data() + static_cast<std::size_t>(y) * width * 4; }
    const std::uint8_t* Row(int y) const { return bgra.data() + static_cast<std::size_t>(y) * width * 4; }
};

// A figure in device coordinates: straight lines and cubic Bézier curves.
struct CanvasPath {
    enum class Op { MoveTo, LineTo, CubicTo, Close };
    struct Element {
        Op op;
        TPointF points[3]; // CubicTo: two control points, then the end point
    };
    std::vector<Element> elements;

    void MoveTo(TPointF p) { elements.push_back({Op::MoveTo, {p, {}, {}}}); }
    void LineTo(TPointF p) { elements.push_back({Op::LineTo, {p, {}, {}}}); }
    void CubicTo(TPointF c1, TPointF c2, TPointF p) { elements.push_back({Op::CubicTo, {c1, c2, p}}); }
    void Close() { elements.push_back({Op::Close, {}}); }
};

enum class FillRule { Alternate, Winding };
enum class TPenStyle { Solid, Dash, Dot, DashDot, DashDotDot, User, Null };
enum class TBrushStyle { Solid, Clear, Horizontal, Vertical, FDiagonal, BDiagonal, Cross, DiagCross, LinearGradient };

// Colour running evenly from `from` (the brush's colour) to `to` (toColor)
// along the line between them, constant across it, and held beyond its ends.
struct LinearGradient {
    TPointF from, to;
    TColor toColor;
};

// How a wide line ends, and how two of its segments meet.
enum class LineCap { Round, Square, Flat };
enum class LineJoin { Round, Bevel, Miter };

struct TPen {
    TColor color;
    double width = 0; // device pixels; 0 is the thinnest line the device draws
    TPenStyle style = TPenStyle::Solid;
    // For a pen with a width: the ends of the line and of each dash, and
    // the corners; a miter longer than miterLimit times the width is
    // bevelled instead.
    LineCap cap = LineCap::Round;
    LineJoin join = LineJoin::Round;
    double miterLimit = 10;
    // With User: the lengths of a dash, a gap, a dash ... in device pixels,
    // repeated along the line; a pattern of an odd count runs twice, the
    // second time with dashes and gaps changed round.
    std::vector<double> dashes{};
};

struct TBrush {
    TColor color{255, 255, 255};
    TBrushStyle style = TBrushStyle::Solid;
    LinearGradient gradient; // with LinearGradient only
};

struct TFont {
    std::string face;
    // Device pixels: the character height (the em), or with cellHeight the
    // cell's (ascent and descent, internal leading included).
    double height = 12;
    bool cellHeight = false;
    // The text, once turned by angle, stretched across by this, as a
    // picture played into a rectangle of another shape is.
    double widthScale = 1;
    int weight = 400;     // 400 regular, 700 bold
    bool italic = false, underline = false, strikeOut = false;
    double angle = 0;     // degrees, counter-clockwise
};

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Baseline, Bottom };

struct CanvasText {
    TPointF origin;
    std::string text; // UTF-8
    TFont font;
    TColor color;
    bool opaque = false; // fill the text's cell with background first
    TColor background{255, 255, 255};
    HorizontalAlign hAlign = HorizontalAlign::Left;
    VerticalAlign vAlign = VerticalAlign::Top;
};

// What pictures draw on. The window layer implements it over QPainter; the
// tests record the calls. Everything is in device pixels.
class TCanvas {
public:
    virtual ~TCanvas() = default;

    // The image scaled into dest by repeating or dropping whole pixels.
    virtual void DrawImage(const TRectF& dest, const PixelImage& image) = 0;
    // Fills the path with the brush, then outlines it with the pen; a null
    // pen or brush is not drawn.
    virtual void DrawPath(const CanvasPath& path, const TPen* pen, const TBrush* brush, FillRule rule) = 0;
    virtual void DrawText(const CanvasText& text) = 0;
};

} // namespace ruvelt
