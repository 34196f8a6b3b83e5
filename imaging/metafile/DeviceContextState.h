#pragma once

// The state of a metafile's device context, as its records set it and
// SaveDC and RestoreDC keep and bring back: the mapping from logical units,
// the selected pen, brush and font, the colours and modes of text and
// fills; and the graphics objects the object table holds by value.

#include "imaging/canvas/Canvas.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace ruvelt {

// x' = x m11 + y m21 + dx, y' = x m12 + y m22 + dy, as the metafile formats
// write a world transform.
struct Affine {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

    TPointF Apply(TPointF p) const { return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy}; }
    // This transform, then next.
    Affine Then(const Affine& next) const
    {
        return {m11 * next.m11 + m12 * next.m21, m11 * next.m12 + m12 * next.m22,
                m21 * next.m11 + m22 * next.m21, m21 * next.m12 + m22 * next.m22,
                dx * next.m11 + dy * next.m21 + next.dx, dx * next.m12 + dy * next.m22 + next.dy};
    }
    double Determinant() const { return m11 * m22 - m12 * m21; }
};

// The graphics objects of a metafile, held by value: selecting one copies it
// into the drawing state, so deleting it later changes nothing drawn.
struct LogPen {
    TPenStyle style = TPenStyle::Solid;
    double width = 0; // logical units; 0 is the thinnest line
    TColor color;
    LineCap cap = LineCap::Round;
    LineJoin join = LineJoin::Round;
    // A user style's lengths: logical units for a pen with a width, the
    // reference device's pixels for the thinnest.
    std::vector<double> dashes{};
};

struct LogBrush {
    bool null = false;
    TBrushStyle style = TBrushStyle::Solid;
    TColor color{255, 255, 255};
};

struct LogFont {
    std::string face; // UTF-8
    int height = 0;   // logical units; negative is the character height, 0 the default
    int escapement = 0; // tenths of a degree
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
};

// Palettes, regions and the like take a slot of the object table but draw
// nothing.
struct OtherObject {};

using MetafileObject = std::variant<std::monostate, LogPen, LogBrush, LogFont, OtherObject>;

// The map modes.
enum : std::uint32_t {
    MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
    MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8,
};

// Text alignment bits.
enum : std::uint32_t { TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24 };

// What SaveDC keeps and RestoreDC brings back.
struct DcState {
    std::uint32_t mapMode = MM_TEXT;
    TPointF windowOrg{0, 0}, windowExt{1, 1}, viewportOrg{0, 0}, viewportExt{1, 1};
    Affine world;

    LogPen pen;
    LogBrush brush;
    LogFont font;

    TColor textColor{0, 0, 0};
    TColor backColor{255, 255, 255};
    bool opaqueBackground = true;
    FillRule fillRule = FillRule::Alternate;
    std::uint32_t textAlign = 0;
    double miterLimit = 10; // a miter's length over the pen's width
    bool arcsClockwise = false;
    TPointF position{0, 0}; // the current position, logical
};

} // namespace ruvelt
