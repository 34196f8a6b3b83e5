/*
 * Tests playback of placeable Windows metafiles. Each test builds a file in memory with WmfWriter,
 * loads it through TMetafile and draws it into a 113 x 113 RecordingCanvas. It then checks the
 * paths, texts and images the canvas recorded. The helpers pack the raw 16-bit words that each
 * record type expects. Most files use placeable bounds of 0 to 1000, so each logical unit becomes
 * 0.113 pixels.
 */
#include "imaging/metafile/Metafile.h"

#include "tests/support/MetafileWriter.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace ruvelt;
using namespace ruvelt::test;

namespace {

// With bounds 0..1000 mapped onto this square, 100 units become 11.3 pixels and 500 units become
// 56.5, which is where most expected coordinates come from.
constexpr TRect kPreview{0, 0, 113, 113};

// These are the four quadrant colours that the bitmap test samples back with canvas.At.
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// A record of one COLORREF, red in the low byte.
WmfWriter& Colour(WmfWriter& w, std::uint16_t function, Rgb c)
{
    // A COLORREF spans two words: the low word is red | green << 8 and the high word is blue, so
    // kBlue is written as {0, 255}.
    return w.Record(function, {c.r | c.g << 8, c.b});
}

// Takes the left buffer by value, appends the right one and returns it; the text test uses it to
// put a record's coordinate words after its string bytes.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The file is loaded and drawn before dir leaves scope, and the canvas is returned by value, so
// every case plays from a fresh TempDir and TMetafile.
RecordingCanvas Play(const WmfWriter& wmf)
{
    TempDir dir;
    TMetafile metafile;
    metafile.LoadFromFile(dir.Write("picture.wmf", wmf.Finish()));
    RecordingCanvas canvas;
    metafile.Draw(canvas, kPreview);
    return canvas;
}

// The size check is an ASSERT inside a void helper, so a mismatch returns from this helper only;
// the calling test goes on to its next checks.
void ExpectPoints(const CanvasPath& path, const std::vector<TPointF>& expected, const std::string& what)
{
    const std::vector<TPointF> points = EndPoints(path);
    ASSERT_EQ(points.size(), expected.size()) << what;
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].x, expected[i].x, 1e-9) << what << " point " << i;
        EXPECT_NEAR(points[i].y, expected[i].y, 1e-9) << what << " point " << i;
    }
}

// Corners run top-left, top-right, bottom-right, bottom-left in canvas coordinates, the order a
// played rectangle's end points are expected in.
std::vector<TPointF> Box(double left, double top, double right, double bottom)
{
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

// Pen: style, width (a point: x, y), colour.
WmfWriter& Pen(WmfWriter& w, int style, int width, Rgb c)
{
    // The words are style, width x, width y (always 0 here) and the two colour words; the width is
    // in logical units, so 10 units plays as a 1.13-pixel pen.
    return w.Record(META_CREATEPENINDIRECT, {style, width, 0, c.r | c.g << 8, c.b});
}

// Brush: style, colour, hatch.
WmfWriter& Brush(WmfWriter& w, int style, Rgb c, int hatch = 0)
{
    // The style is a brush style such as 0 solid, 1 null or 2 hatched; hatch picks the pattern
    // only when the style is hatched.
    return w.Record(META_CREATEBRUSHINDIRECT, {style, c.r | c.g << 8, c.b, hatch});
}

// A font record: height, width, escapement, orientation, weight, italic,
// underline, strike-out, character set and four more bytes, the face.
Bytes FontRecord(int height, int weight, bool italic, const std::string& face)
{
    Bytes b;
    // The height is kept as a 16-bit two's-complement word, so -100 is stored as 0xFF9C and the
    // player still reads it as a negative height.
    Put16(b, static_cast<std::uint32_t>(height) & 0xFFFF);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, static_cast<std::uint32_t>(weight));
    // Eight bytes follow the weight. The first is the italic flag and the rest stay zero:
    // underline, strike-out, character set and the four bytes the header comment lists.
    b.insert(b.end(), {std::uint8_t(italic), 0, 0, 0, 0, 0, 0, 0});
    b.insert(b.end(), face.begin(), face.end());
    // This pads the record to 18 header bytes plus a 32-byte face. The zero padding ends the name,
    // and a face longer than 32 bytes would be cut.
    b.resize(18 + 32, 0);
    return b;
}

// Each int is masked to 16 bits, so negative values such as -1 go in as 0xFFFF; the tail bytes
// follow the words unchanged.
Bytes Words(std::initializer_list<int> words, const Bytes& tail = {})
{
    Bytes b;
    for (const int w : words)
        Put16(b, static_cast<std::uint32_t>(w) & 0xFFFF);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

} // namespace

// The window, at first the placeable bounds, is mapped onto the 113 x 113
// square. A shape's box is stored bottom, right, top, left.
TEST(WmfPlayback, ShapesUnderTheWindowMapOntoDest)
{
    // Example: {700, 600, 200, 100} is bottom 700, right 600, top 200, left 100, which maps to
    // Box(11.3, 22.6, 67.8, 79.1).
    struct Case {
        const char* name;
        WmfWriter wmf;
        std::vector<TPointF> corners;
    } cases[] = {
        {"the bounds as window", WmfWriter(0, 0, 1000, 1000).Record(META_RECTANGLE, {700, 600, 200, 100}),
         Box(11.3, 22.6, 67.8, 79.1)},
        {"bounds away from the origin", WmfWriter(100, 100, 300, 300).Record(META_RECTANGLE, {200, 200, 100, 100}),
         Box(0, 0, 56.5, 56.5)},
        {"window origin and extent",
         WmfWriter(0, 0, 1000, 1000)
             .Record(META_SETWINDOWORG, {-500, -500})
             .Record(META_SETWINDOWEXT, {1000, 1000})
             .Record(META_RECTANGLE, {500, 500, 0, 0}),
         Box(56.5, 56.5, 113, 113)},
        {"y up",
         WmfWriter(0, 0, 1000, 1000)
             .Record(META_SETWINDOWORG, {1000, 0})
             .Record(META_SETWINDOWEXT, {-1000, 1000})
             .Record(META_RECTANGLE, {250, 500, 0, 0}),
         Box(0, 113, 56.5, 84.75)},
        {"isotropic keeps the smaller scale",
         WmfWriter(0, 0, 1000, 1000)
             .Record(META_SETMAPMODE, {7})
             .Record(META_SETWINDOWEXT, {1000, 2000})
             .Record(META_RECTANGLE, {1000, 1000, 0, 0}),
         Box(0, 0, 56.5, 56.5)},
        {"viewport records are passed over",
         WmfWriter(0, 0, 1000, 1000)
             .Record(META_SETVIEWPORTORG, {50, 50})
             .Record(META_SETVIEWPORTEXT, {10, 10})
             .Record(META_RECTANGLE, {1000, 1000, 0, 0}),
         Box(0, 0, 113, 113)},
    };
    // Origin and extent records store y before x. In the "y up" case the origin is y 1000, x 0 and
    // the extent is y -1000, x 1000. So y 0 maps to 113 and y 250 to 84.75, giving Box(0, 113,
    // 56.5, 84.75). In the isotropic case the x scale 113/2000 is smaller than the y scale
    // 113/1000, so 1000 units become 56.5 both ways.
    for (const Case& c : cases) {
        const RecordingCanvas canvas = Play(c.wmf);
        ASSERT_EQ(canvas.paths.size(), 1u) << c.name;
        ExpectPoints(canvas.paths[0].path, c.corners, c.name);
        // A rectangle must end with a Close element, not just return to its first corner.
        EXPECT_EQ(canvas.paths[0].path.elements.back().op, CanvasPath::Op::Close) << c.name;
    }
}

TEST(WmfPlayback, PensAndBrushesDrawAsSelected)
{
    // Pen style 5 and brush style 1 must produce no pen and no brush. Brush style 2 with hatch 4
    // or 5 gives Cross or DiagCross. A pen width of 10 units becomes 1.13 pixels, and width 0
    // stays 0.
    struct Case {
        const char* name;
        int penStyle, penWidth;
        Rgb penColour;
        int brushStyle;
        Rgb brushColour;
        int hatch;
        std::optional<TPen> pen;
        std::optional<TBrush> brush;
    } cases[] = {
        {"solid", 0, 10, kRed, 0, kGreen, 0, TPen{{255, 0, 0}, 1.13, TPenStyle::Solid},
         TBrush{{0, 255, 0}, TBrushStyle::Solid, {}}},
        {"dashed, hatched", 1, 0, kBlue, 2, kRed, 4, TPen{{0, 0, 255}, 0, TPenStyle::Dash},
         TBrush{{255, 0, 0}, TBrushStyle::Cross, {}}},
        {"dotted, diagonal", 2, 0, kBlue, 2, kRed, 5, TPen{{0, 0, 255}, 0, TPenStyle::Dot},
         TBrush{{255, 0, 0}, TBrushStyle::DiagCross, {}}},
        {"null pen", 5, 0, kRed, 0, kGreen, 0, std::nullopt, TBrush{{0, 255, 0}, TBrushStyle::Solid, {}}},
        {"null brush", 0, 0, kRed, 1, kGreen, 0, TPen{{255, 0, 0}, 0, TPenStyle::Solid}, std::nullopt},
    };
    for (const Case& c : cases) {
        WmfWriter wmf(0, 0, 1000, 1000);
        Pen(wmf, c.penStyle, c.penWidth, c.penColour);
        Brush(wmf, c.brushStyle, c.brushColour, c.hatch);
        // The pen was created first and the brush second, so they sit in object slots 0 and 1.
        wmf.Record(META_SELECTOBJECT, {0}).Record(META_SELECTOBJECT, {1}).Record(META_RECTANGLE, {500, 500, 0, 0});
        const RecordingCanvas canvas = Play(wmf);
        ASSERT_EQ(canvas.paths.size(), 1u) << c.name;
        const auto& call = canvas.paths[0];
        // This is an ASSERT in the test body, so a mismatch ends the whole test and skips the
        // remaining cases.
        ASSERT_EQ(call.pen.has_value(), c.pen.has_value()) << c.name;
        if (c.pen) {
            EXPECT_EQ(call.pen->color, c.pen->color) << c.name;
            EXPECT_NEAR(call.pen->width, c.pen->width, 1e-9) << c.name;
            EXPECT_EQ(call.pen->style, c.pen->style) << c.name;
        }
        ASSERT_EQ(call.brush.has_value(), c.brush.has_value()) << c.name;
        if (c.brush) {
            EXPECT_EQ(call.brush->color, c.brush->color) << c.name;
            EXPECT_EQ(call.brush->style, c.brush->style) << c.name;
        }
    }
}

// The pen's style word holds its end caps and joins, as an enhanced
// metafile's does.
TEST(WmfPlayback, APensEndsAndJoinsComeWithItsStyle)
{
    WmfWriter wmf(0, 0, 1000, 1000);
    // The test expects style 0x1102 to give a dotted pen with square caps and bevel joins, while
    // plain style 0 below gives round caps and joins.
    Pen(wmf, 0x1102, 20, kRed).Record(META_SELECTOBJECT, {0}).Record(META_LINETO, {500, 500});
    Pen(wmf, 0, 20, kRed).Record(META_SELECTOBJECT, {1}).Record(META_LINETO, {900, 100});
    const RecordingCanvas canvas = Play(wmf);
    ASSERT_EQ(canvas.paths.size(), 2u);
    EXPECT_EQ(canvas.paths[0].pen->style, TPenStyle::Dot);
    EXPECT_EQ(canvas.paths[0].pen->cap, LineCap::Square);
    EXPECT_EQ(canvas.paths[0].pen->join, LineJoin::Bevel);
    EXPECT_EQ(canvas.paths[1].pen->cap, LineCap::Round);
    EXPECT_EQ(canvas.paths[1].pen->join, LineJoin::Round);
}

TEST(WmfPlayback, AShapeWithNeitherPenNorBrushDrawsNothing)
{
    WmfWriter wmf(0, 0, 1000, 1000);
    // Here the null pen (style 5) and the hollow brush (style 1) are both selected, so the
    // rectangle must produce no canvas call at all.
    Pen(wmf, 5, 0, kRed);
    Brush(wmf, 1, kRed);
    wmf.Record(META_SELECTOBJECT, {0}).Record(META_SELECTOBJECT, {1}).Record(META_RECTANGLE, {500, 500, 0, 0});
    EXPECT_EQ(Play(wmf).Calls(), 0u);
}

// A new object takes the lowest free slot, so a deleted one's index is
// taken again.
TEST(WmfPlayback, ANewObjectTakesTheLowestFreeSlot)
{
    WmfWriter wmf(0, 0, 1000, 1000);
    Pen(wmf, 0, 0, kRed);   // slot 0
    Pen(wmf, 0, 0, kGreen); // slot 1
    // Deleting slot 0 frees it, so the blue pen created next must land in slot 0 while green stays
    // in slot 1.
    wmf.Record(META_DELETEOBJECT, {0});
    Pen(wmf, 0, 0, kBlue);  // slot 0 again
    // MOVETO and LINETO take y before x, so {100, 100} maps to (11.3, 11.3).
    wmf.Record(META_SELECTOBJECT, {0}).Record(META_MOVETO, {0, 0}).Record(META_LINETO, {100, 100});
    // This LINETO {0, 100} is y 0, x 100, so the line runs from the current position (11.3, 11.3)
    // to (11.3, 0).
    wmf.Record(META_SELECTOBJECT, {1}).Record(META_LINETO, {0, 100});
    const RecordingCanvas canvas = Play(wmf);
    ASSERT_EQ(canvas.paths.size(), 2u);
    EXPECT_EQ(canvas.paths[0].pen->color, (TColor{0, 0, 255}));
    EXPECT_EQ(canvas.paths[1].pen->color, (TColor{0, 255, 0}));
    ExpectPoints(canvas.paths[0].path, {{0, 0}, {11.3, 11.3}}, "first line");
    ExpectPoints(canvas.paths[1].path, {{11.3, 11.3}, {11.3, 0}}, "second line, from the current position");
    // A line is stroked only, so no brush is recorded even though the default brush is in effect.
    EXPECT_FALSE(canvas.paths[0].brush.has_value());
}

TEST(WmfPlayback, PolylinesPolygonsAndTheFillMode)
{
    WmfWriter wmf(0, 0, 1000, 1000);
    // In poly records a count word comes first, then the points as x, y pairs, unlike the y-first
    // single-point records.
    wmf.Record(META_POLYLINE, {3, 0, 0, 1000, 0, 1000, 1000});
    // Fill mode 2 must play as Winding and fill mode 1 as Alternate; the polygon is filled with
    // the default brush, which the test expects to be white.
    wmf.Record(META_SETPOLYFILLMODE, {2}).Record(META_POLYGON, {3, 0, 0, 1000, 0, 0, 1000});
    // The words are the figure count (2), one point count per figure (3 and 3), then all six
    // points; each figure must be closed separately.
    wmf.Record(META_SETPOLYFILLMODE, {1}).Record(META_POLYPOLYGON, {2, 3, 3, 0, 0, 100, 0, 0, 100, 500, 500, 600, 500, 500, 600});
    const RecordingCanvas canvas = Play(wmf);
    ASSERT_EQ(canvas.paths.size(), 3u);

    const auto& polyline = canvas.paths[0];
    ExpectPoints(polyline.path, {{0, 0}, {113, 0}, {113, 113}}, "polyline");
    EXPECT_NE(polyline.path.elements.back().op, CanvasPath::Op::Close);
    EXPECT_FALSE(polyline.brush.has_value());

    const auto& polygon = canvas.paths[1];
    ExpectPoints(polygon.path, {{0, 0}, {113, 0}, {0, 113}}, "polygon");
    EXPECT_EQ(polygon.path.elements.back().op, CanvasPath::Op::Close);
    EXPECT_EQ(polygon.rule, FillRule::Winding);
    EXPECT_EQ(polygon.brush->color, (TColor{255, 255, 255}));

    const auto& polyPolygon = canvas.paths[2];
    ExpectPoints(polyPolygon.path, {{0, 0}, {11.3, 0}, {0, 11.3}, {56.5, 56.5}, {67.8, 56.5}, {56.5, 67.8}},
                 "poly-polygon");
    EXPECT_EQ(std::count_if(polyPolygon.path.elements.begin(), polyPolygon.path.elements.end(),
                            [](const CanvasPath::Element& e) { return e.op == CanvasPath::Op::Close; }),
              2);
    EXPECT_EQ(polyPolygon.rule, FillRule::Alternate);
}

// Arcs run counter-clockwise from the start ray to the end ray; a pie
// goes through the centre, a chord closes straight.
TEST(WmfPlayback, EllipsesArcsPiesChordsAndRoundedRectangles)
{
    // Arc, pie, chord: end y, end x, start y, start x, then the box.
    const std::initializer_list<int> quarter = {0, 500, 500, 1000, 1000, 1000, 0, 0};
    WmfWriter wmf(0, 0, 1000, 1000);
    wmf.Record(META_ELLIPSE, {1000, 1000, 0, 0});
    // The quarter's start point (1000, 500) lies at the right middle (113, 56.5) and its end point
    // (500, 0) at the top middle (56.5, 0). Counter-clockwise on the y-down canvas runs from the
    // right, up to the top.
    wmf.Record(META_ARC, quarter).Record(META_PIE, quarter).Record(META_CHORD, quarter);
    // The first two words are the corner ellipse's height and width. A 200-unit corner is a
    // 22.6-pixel diameter, so each corner is inset by 11.3.
    wmf.Record(META_ROUNDRECT, {200, 200, 1000, 1000, 0, 0});
    const RecordingCanvas canvas = Play(wmf);
    ASSERT_EQ(canvas.paths.size(), 5u);
    // The ellipse starts at its right middle and passes through the top, left and bottom back to
    // the start.
    ExpectPoints(canvas.paths[0].path, {{113, 56.5}, {56.5, 0}, {0, 56.5}, {56.5, 113}, {113, 56.5}}, "ellipse");
    ExpectPoints(canvas.paths[1].path, {{113, 56.5}, {56.5, 0}}, "arc");
    EXPECT_FALSE(canvas.paths[1].brush.has_value());
    // The pie adds the centre (56.5, 56.5) as its first point.
    ExpectPoints(canvas.paths[2].path, {{56.5, 56.5}, {113, 56.5}, {56.5, 0}}, "pie");
    EXPECT_EQ(canvas.paths[2].path.elements.back().op, CanvasPath::Op::Close);
    ExpectPoints(canvas.paths[3].path, {{113, 56.5}, {56.5, 0}}, "chord");
    EXPECT_EQ(canvas.paths[3].path.elements.back().op, CanvasPath::Op::Close);
    // The middle of the quarter arc lies on the circle.
    const CanvasPath::Element& curve = canvas.paths[1].path.elements[1];
    ASSERT_EQ(curve.op, CanvasPath::Op::CubicTo);
    // This is a cubic Bezier at t = 0.5, (P0 + 3 P1 + 3 P2 + P3) / 8; for a quarter circle of
    // radius 56.5 it must lie within 0.05 of the circle.
    const auto mid = [&](double a, double b, double c, double d) { return (a + 3 * b + 3 * c + d) / 8; };
    const double mx = mid(113, curve.points[0].x, curve.points[1].x, 56.5);
    const double my = mid(56.5, curve.points[0].y, curve.points[1].y, 0);
    EXPECT_NEAR(std::hypot(mx - 56.5, my - 56.5), 56.5, 0.05);
    ExpectPoints(canvas.paths[4].path,
                 {{11.3, 0}, {101.7, 0}, {113, 11.3}, {113, 101.7}, {101.7, 113}, {11.3, 113}, {0, 101.7}, {0, 11.3},
                  {11.3, 0}},
                 "rounded rectangle");
}

// Text is in the font's 8-bit code page: Windows' Western one here.
TEST(WmfPlayback, TextOutAndExtTextOut)
{
    WmfWriter wmf(0, 0, 1000, 1000);
    // A height of -100 units must come out as an 11.3-pixel font with weight 700 and italic set.
    wmf.RecordBytes(META_CREATEFONTINDIRECT, FontRecord(-100, 700, true, "Arial"));
    wmf.Record(META_SELECTOBJECT, {0});
    // Background mode 1 must give non-opaque text. Alignment 6 | 24 is expected to play as centred
    // horizontally on the baseline.
    Colour(wmf, META_SETTEXTCOLOR, kBlue).Record(META_SETBKMODE, {1}).Record(META_SETTEXTALIGN, {6 | 24});
    // In the Western code page, 0xE9 and 0x80 are é and €, which the first check expects in UTF-8.
    const Bytes text = {'c', 'a', 'f', 0xE9, ' ', 0x80};
    // The words are the length 6, then the six bytes, then y 500 and x 250; this puts the origin
    // at (28.25, 56.5).
    wmf.RecordBytes(META_TEXTOUT, Words({6}, text) + Words({500, 250}));
    // Background mode 2 makes the next text opaque over a green background, and alignment 0 must
    // give left and top.
    Colour(wmf.Record(META_SETBKMODE, {2}), META_SETBKCOLOR, kGreen).Record(META_SETTEXTALIGN, {0});
    // The words are y 100, x 200, count 2, option 2, then the rectangle 200, 100, 300, 150 as
    // left, top, right, bottom. The rectangle is recorded as a green filled path with no pen.
    wmf.RecordBytes(META_EXTTEXTOUT, Words({100, 200, 2, 2, 200, 100, 300, 150}, {'o', 'k'}));
    const RecordingCanvas canvas = Play(wmf);

    ASSERT_EQ(canvas.texts.size(), 2u);
    const CanvasText& first = canvas.texts[0];
    EXPECT_EQ(first.text, "caf\u00E9 \u20AC");
    EXPECT_NEAR(first.origin.x, 28.25, 1e-9);
    EXPECT_NEAR(first.origin.y, 56.5, 1e-9);
    EXPECT_EQ(first.font.face, "Arial");
    EXPECT_NEAR(first.font.height, 11.3, 1e-9);
    EXPECT_EQ(first.font.weight, 700);
    EXPECT_TRUE(first.font.italic);
    EXPECT_EQ(first.color, (TColor{0, 0, 255}));
    EXPECT_FALSE(first.opaque);
    EXPECT_EQ(first.hAlign, HorizontalAlign::Center);
    EXPECT_EQ(first.vAlign, VerticalAlign::Baseline);

    const CanvasText& second = canvas.texts[1];
    EXPECT_EQ(second.text, "ok");
    EXPECT_NEAR(second.origin.x, 22.6, 1e-9);
    EXPECT_NEAR(second.origin.y, 11.3, 1e-9);
    EXPECT_TRUE(second.opaque);
    EXPECT_EQ(second.background, (TColor{0, 255, 0}));
    EXPECT_EQ(second.hAlign, HorizontalAlign::Left);
    EXPECT_EQ(second.vAlign, VerticalAlign::Top);
    // The opaque rectangle, filled with the background colour first.
    ASSERT_EQ(canvas.paths.size(), 1u);
    ExpectPoints(canvas.paths[0].path, Box(22.6, 11.3, 33.9, 16.95), "opaque rectangle");
    EXPECT_EQ(canvas.paths[0].brush->color, (TColor{0, 255, 0}));
    EXPECT_FALSE(canvas.paths[0].pen.has_value());
}

TEST(WmfPlayback, RestoreBringsBackTheSavedState)
{
    WmfWriter wmf(0, 0, 1000, 1000);
    Pen(wmf, 0, 0, kRed);
    Pen(wmf, 0, 0, kBlue);
    // State A holds the red pen and the default window; state B, saved next, holds the blue pen
    // and window origin (500, 500).
    wmf.Record(META_SELECTOBJECT, {0}).Record(META_SAVEDC, {});
    wmf.Record(META_SELECTOBJECT, {1}).Record(META_SETWINDOWORG, {500, 500}).Record(META_SAVEDC, {});
    wmf.Record(META_SETWINDOWEXT, {10, 10}).Record(META_RECTANGLE, {1000, 1000, 0, 0});
    // Restoring -1 brings back state B. Its window origin (500, 500) and extent 1000 map 500..1000
    // onto 0..56.5, and the pen stays blue.
    wmf.Record(META_RESTOREDC, {-1}).Record(META_RECTANGLE, {1000, 1000, 500, 500});
    // The second -1 restore reaches state A, so the pen is red and the full 0..1000 rectangle
    // fills the square.
    wmf.Record(META_RESTOREDC, {-1}).Record(META_RECTANGLE, {1000, 1000, 0, 0});
    const RecordingCanvas canvas = Play(wmf);
    ASSERT_EQ(canvas.paths.size(), 3u);
    EXPECT_EQ(canvas.paths[0].pen->color, (TColor{0, 0, 255}));
    EXPECT_EQ(canvas.paths[1].pen->color, (TColor{0, 0, 255}));
    ExpectPoints(canvas.paths[1].path, Box(0, 0, 56.5, 56.5), "after the first restore");
    EXPECT_EQ(canvas.paths[2].pen->color, (TColor{255, 0, 0}));
    ExpectPoints(canvas.paths[2].path, Box(0, 0, 113, 113), "after the second restore");

    // A positive number names the saved state itself, counting from 1.
    WmfWriter absolute(0, 0, 1000, 1000);
    Pen(absolute, 0, 0, kRed);
    Pen(absolute, 0, 0, kBlue);
    absolute.Record(META_SELECTOBJECT, {0}).Record(META_SAVEDC, {}).Record(META_SELECTOBJECT, {1}).Record(META_SAVEDC, {});
    // Three saves are made here, and restoring 1 must bring back the first state, which holds the
    // red pen.
    absolute.Record(META_SAVEDC, {}).Record(META_RESTOREDC, {1}).Record(META_RECTANGLE, {10, 10, 0, 0});
    const RecordingCanvas restored = Play(absolute);
    ASSERT_EQ(restored.paths.size(), 1u);
    EXPECT_EQ(restored.paths[0].pen->color, (TColor{255, 0, 0}));
}

// Each bitmap record puts the 2 x 2 picture over the whole square.
TEST(WmfPlayback, StretchedBitmapsCoverTheirRectangle)
{
    // The test expects Dib2x2 to play as red, green, blue and white quadrants, read at the four
    // sample points below.
    const Bytes dib = Dib2x2();
    struct Case {
        const char* name;
        WmfWriter wmf;
    } cases[] = {
        // rop, colour use, source height, width, y, x, destination height, width, y, x
        {"StretchDIB",
         WmfWriter(0, 0, 1000, 1000).RecordBytes(META_STRETCHDIB, Words({0x0020, 0x00CC, 0, 2, 2, 0, 0, 1000, 1000, 0, 0}, dib))},
        // rop, source height, width, y, x, destination height, width, y, x
        {"DIBStretchBlt",
         WmfWriter(0, 0, 1000, 1000).RecordBytes(META_DIBSTRETCHBLT, Words({0x0020, 0x00CC, 2, 2, 0, 0, 1000, 1000, 0, 0}, dib))},
        // rop, source y, x, height, width, destination y, x
        {"DIBBitBlt", WmfWriter(0, 0, 2, 2).RecordBytes(META_DIBBITBLT, Words({0x0020, 0x00CC, 0, 0, 2, 2, 0, 0}, dib))},
    };
    for (const Case& c : cases) {
        const RecordingCanvas canvas = Play(c.wmf);
        ASSERT_EQ(canvas.images.size(), 1u) << c.name;
        EXPECT_EQ(canvas.images[0].dest, (TRectF{0, 0, 113, 113})) << c.name;
        EXPECT_FALSE(canvas.images[0].image.hasAlpha) << c.name;
        EXPECT_EQ(canvas.At(10, 10), kRed) << c.name;
        EXPECT_EQ(canvas.At(100, 10), kGreen) << c.name;
        EXPECT_EQ(canvas.At(10, 100), kBlue) << c.name;
        EXPECT_EQ(canvas.At(100, 100), kWhite) << c.name;
    }
}

TEST(WmfPlayback, PatBltFillsWithTheBrush)
{
    WmfWriter wmf(0, 0, 1000, 1000);
    Brush(wmf, 0, kRed);
    // rop PATCOPY, height, width, y, x
    wmf.Record(META_SELECTOBJECT, {0}).Record(META_PATBLT, {0x0021, 0x00F0, 500, 500, 0, 0});
    const RecordingCanvas canvas = Play(wmf);
    ASSERT_EQ(canvas.paths.size(), 1u);
    ExpectPoints(canvas.paths[0].path, Box(0, 0, 56.5, 56.5), "pattern blit");
    EXPECT_EQ(canvas.paths[0].brush->color, (TColor{255, 0, 0}));
    EXPECT_FALSE(canvas.paths[0].pen.has_value());
}

// An unknown record is skipped; one whose points reach past its end ends
// playback there.
TEST(WmfPlayback, UnknownRecordsAreSkippedAndAnOverlongCountEndsPlayback)
{
    WmfWriter wmf(0, 0, 1000, 1000);
    // The escape record is skipped, so both rectangles around it are drawn.
    wmf.Record(META_RECTANGLE, {10, 10, 0, 0}).Record(META_ESCAPE, {15, 0}).Record(META_RECTANGLE, {20, 20, 0, 0});
    // The polyline claims 60000 points but holds two, so playback ends there and the last
    // rectangle is never drawn, leaving two paths.
    wmf.Record(META_POLYLINE, {60000, 0, 0, 10, 10}).Record(META_RECTANGLE, {30, 30, 0, 0});
    EXPECT_EQ(Play(wmf).paths.size(), 2u);
}
