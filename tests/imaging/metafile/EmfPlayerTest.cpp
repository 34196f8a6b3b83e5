/*
 * Checks how TMetafile plays enhanced metafile records onto a canvas. Each test builds a metafile
 * in memory with EmfWriter, and the helpers below assemble the raw payloads of the harder records
 * byte by byte. Play writes the bytes to a temporary file, loads them and draws them into a
 * RecordingCanvas, whose recorded paths, texts and images the assertions inspect. Logical
 * coordinates default to a frame of 96 reference pixels played into a 113-pixel square, so most
 * expected canvas values are reference pixels times kK. The cases cover page mapping, the world
 * transform, paths, poly records, arcs, pens, brushes, fonts, text and bitmaps, and records whose
 * counts or offsets reach past their end.
 */
#include "imaging/metafile/Metafile.h"

#include "tests/support/MetafileWriter.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

using namespace ruvelt;
using namespace ruvelt::test;

namespace {

// The square every picture is drawn into; each expected canvas coordinate in these tests is
// relative to it.
constexpr TRect kPreview{0, 0, 113, 113};
// The default frame is 96 reference pixels square; the preview 113.
constexpr double kK = 113.0 / 96;

// The high bit of a SELECTOBJECT index; ORed with a small number it picks a stock object, and the
// pen and brush assertions show what each number gives. The cast keeps it a signed word for
// Record's list.
constexpr std::int32_t kStock = static_cast<std::int32_t>(0x80000000);

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// Each call builds a fresh metafile and canvas, so no drawing state carries from one case to the
// next.
RecordingCanvas Play(const EmfWriter& emf)
{
    // dir owns the temporary file and lives until the metafile has loaded it and drawn.
    TempDir dir;
    TMetafile metafile;
    metafile.LoadFromFile(dir.Write("picture.emf", emf.Finish()));
    RecordingCanvas canvas;
    // Draw maps the picture's frame onto kPreview, which is where the factor kK comes from.
    metafile.Draw(canvas, kPreview);
    return canvas;
}

// Compares end points only: as the expected lists show, a Close element adds no point and a curve
// adds only its end, not its control points.
void ExpectPoints(const CanvasPath& path, const std::vector<TPointF>& expected, const std::string& what)
{
    const std::vector<TPointF> points = EndPoints(path);
    // ASSERT inside a void helper returns from the helper alone, so the calling loop goes on to
    // its next case, and what names the failing one.
    ASSERT_EQ(points.size(), expected.size()) << what;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The tolerance absorbs the floating-point error of multiplying by kK.
        EXPECT_NEAR(points[i].x, expected[i].x, 1e-6) << what << " point " << i;
        EXPECT_NEAR(points[i].y, expected[i].y, 1e-6) << what << " point " << i;
    }
}

// The corners of a box in reference pixels, as they land on the canvas.
std::vector<TPointF> Box(double left, double top, double right, double bottom)
{
    // Corners run top-left, top-right, bottom-right, bottom-left; Box(0, 0, 48, 96) gives (0, 0),
    // (56.5, 0), (56.5, 113), (0, 113).
    return {{left * kK, top * kK}, {right * kK, top * kK}, {right * kK, bottom * kK}, {left * kK, bottom * kK}};
}

// The four matrix terms and the translation as floats; the mode word is appended only when given,
// as MODIFYWORLDTRANSFORM needs it and SETWORLDTRANSFORM has none.
Bytes Transform(float m11, float m12, float m21, float m22, float dx, float dy, std::optional<std::uint32_t> mode = {})
{
    Bytes b;
    for (const float f : {m11, m12, m21, m22, dx, dy})
        PutFloat(b, f);
    if (mode)
        Put32(b, *mode);
    return b;
}

// A poly record: bounds, count, then the points as 16- or 32-bit pairs.
Bytes Poly(bool sixteen, const std::vector<std::pair<int, int>>& points)
{
    // The bounds are written as 16 zero bytes.
    Bytes b(16, 0);
    Put32(b, static_cast<std::uint32_t>(points.size()));
    for (const auto& [x, y] : points) {
        if (sixteen) {
            // Masking keeps the low 16 bits, so a negative coordinate such as -1 is written as
            // 0xFFFF, its 16-bit two's complement.
            Put16(b, static_cast<std::uint32_t>(x) & 0xFFFF);
            Put16(b, static_cast<std::uint32_t>(y) & 0xFFFF);
        } else {
            Put32(b, static_cast<std::uint32_t>(x));
            Put32(b, static_cast<std::uint32_t>(y));
        }
    }
    return b;
}

// Red goes in the low byte, green in the next and blue in the third, so kRed is 0xFF and kBlue
// 0xFF0000; the bytes are promoted to int before shifting.
std::int32_t ColorRef(Rgb c) { return c.r | c.g << 8 | c.b << 16; }

// StretchDIBits of the 2 x 2 bitmap: destination corner, source corner
// and size, the bitmap's offsets and sizes, colour use, raster operation,
// destination size, then the header and the bits.
Bytes StretchDibits(int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                    std::uint32_t bitsOffset = 120)
{
    // The bitmap's 40-byte header followed by its bits, which is why the bit size written below is
    // the size less 40.
    const Bytes dib = Dib2x2();
    Bytes b(16, 0);
    for (const int v : {x, y, srcX, srcY, srcWidth, srcHeight})
        Put32(b, static_cast<std::uint32_t>(v));
    // Offsets count from the record's start, its 8-byte type and size included: 8 + 16 bounds + 24
    // for the six words + 32 for the eight words through the destination size = 80, so the header
    // follows at 80 and the bits at 80 + 40 = 120.
    Put32(b, 80);
    Put32(b, 40);
    Put32(b, bitsOffset);
    Put32(b, static_cast<std::uint32_t>(dib.size() - 40));
    Put32(b, 0);
    Put32(b, 0x00CC0020);
    Put32(b, static_cast<std::uint32_t>(width));
    Put32(b, static_cast<std::uint32_t>(height));
    // The header and bits are appended straight after the fixed fields, where the default offsets
    // point.
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
}

// A gradient fill record: bounds, the vertex count (the vertices' own
// unless told), the count of shapes, the mode, the vertices with 16-bit
// channels, then the shapes' vertex indexes.
struct Vertex {
    int x, y;
    Rgb colour;
};
Bytes GradientFill(std::uint32_t mode, const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indexes,
                   std::optional<std::uint32_t> vertexCount = {})
{
    Bytes b(16, 0);
    // The override lets a test claim more vertices than are written, to check that the player
    // bounds its reads by the record.
    Put32(b, vertexCount.value_or(static_cast<std::uint32_t>(vertices.size())));
    // Two indexes per rectangle and three per triangle (mode 2); {0, 1, 1, 0} in mode 0 makes two
    // shapes, and any other mode also divides by two.
    Put32(b, static_cast<std::uint32_t>(indexes.size() / (mode == 2 ? 3 : 2)));
    Put32(b, mode);
    for (const Vertex& v : vertices) {
        Put32(b, static_cast<std::uint32_t>(v.x));
        Put32(b, static_cast<std::uint32_t>(v.y));
        // Each 8-bit channel is widened to 16 bits by repeating the byte (255 gives 0xFFFF, 0
        // stays 0); the fourth channel is always zero here.
        for (const std::uint8_t channel : {v.colour.r, v.colour.g, v.colour.b, std::uint8_t{0}})
            Put16(b, static_cast<std::uint32_t>(channel) << 8 | channel);
    }
    for (const std::uint32_t index : indexes)
        Put32(b, index);
    return b;
}

// Converts a test colour into the canvas's colour type for comparing brush colours.
TColor Colour(Rgb c) { return {c.r, c.g, c.b}; }

// Where p lies along a linear gradient: 0 at its start, 1 at its end.
double GradientPosition(const TBrush& brush, TPointF p)
{
    const LinearGradient& g = brush.gradient;
    const double dx = g.to.x - g.from.x, dy = g.to.y - g.from.y;
    return ((p.x - g.from.x) * dx + (p.y - g.from.y) * dy) / (dx * dx + dy * dy);
}

} // namespace

// Reference pixels reach the canvas through the frame: its hundredths of a
// millimetre, at the reference device's pixels per millimetre, onto dest.
TEST(EmfPlayback, TheFrameAndThePageMappingPlaceShapes)
{
    // One inch is 2540 hundredths of a millimetre, so this frame starts one inch, 96 pixels, right
    // of the origin and is one inch wide; a rectangle at 96 to 144 therefore lands at 0 to 48.
    EmfHeaderSpec shifted;
    shifted.frame[0] = 2540;
    shifted.frame[2] = 5079;
    EmfHeaderSpec noDevice; // no millimetres: the bounds, 96 pixels, are mapped instead
    // The 88-byte header without the micrometre fields, which are zeroed too.
    noDevice.headerSize = 88;
    noDevice.deviceMicrometres[0] = noDevice.deviceMicrometres[1] = 0;
    // This frame spans two inches, yet the expected box is the one-inch mapping of the other
    // cases: the 96-pixel bounds decide.
    noDevice.frame[2] = noDevice.frame[3] = 5079;
    // The description straight after the 88 bytes every header has, where
    // a longer header would hold the micrometres: it is text, not a size.
    EmfHeaderSpec described;
    described.headerSize = 88;
    described.devicePixels[1] = 960; // whole millimetres, as the short header holds them
    described.deviceMicrometres[1] = 254000;
    // The description's UTF-16 text is written where a longer header keeps its micrometres.
    described.description = u"fig2dev 3.2.8b";
    // Frames near either end of the 32-bit range: 845000 inches from the origin.
    EmfHeaderSpec farRight, farLeft;
    // 2540 × 845000 is 2,146,300,000, just under 2^31 − 1, and adding 2539 still fits, so this
    // frame is one inch square far from the origin.
    farRight.frame[0] = farRight.frame[1] = 2540 * 845000;
    farRight.frame[2] = farRight.frame[3] = 2540 * 845000 + 2539;
    // −2540 × 845001 is −2,146,302,540, just above −2^31; again the frame spans one inch.
    farLeft.frame[0] = farLeft.frame[1] = -2540 * 845001;
    farLeft.frame[2] = farLeft.frame[3] = -2540 * 845001 + 2539;

    // In the window and viewport case, x 100 maps to (100 − 100) × 48 / 1000 + 48 = 48 and x 1100
    // to 48 + 48 = 96, while y 100 to 1100 maps to 0 to 96, giving Box(48, 0, 96, 96).
    struct Case {
        const char* name;
        EmfWriter emf;
        std::vector<TPointF> corners;
    } cases[] = {
        {"the frame", EmfWriter().Record(EMR_RECTANGLE, {0, 0, 48, 96}), Box(0, 0, 48, 96)},
        {"a frame away from the origin", EmfWriter(shifted).Record(EMR_RECTANGLE, {96, 0, 144, 96}), Box(0, 0, 48, 96)},
        {"a description after the fixed header", EmfWriter(described).Record(EMR_RECTANGLE, {0, 0, 48, 96}),
         Box(0, 0, 48, 96)},
        {"a frame near the top of the 32-bit range",
         EmfWriter(farRight).Record(EMR_RECTANGLE, {96 * 845000, 96 * 845000, 96 * 845000 + 48, 96 * 845000 + 96}),
         Box(0, 0, 48, 96)},
        {"a frame near the bottom of the 32-bit range",
         EmfWriter(farLeft).Record(EMR_RECTANGLE, {-96 * 845001, -96 * 845001, -96 * 845001 + 48, -96 * 845001 + 96}),
         Box(0, 0, 48, 96)},
        {"the bounds without a reference device", EmfWriter(noDevice).Record(EMR_RECTANGLE, {0, 0, 48, 96}),
         Box(0, 0, 48, 96)},
        {"window and viewport",
         EmfWriter()
             .Record(EMR_SETMAPMODE, {8})
             .Record(EMR_SETWINDOWORGEX, {100, 100})
             .Record(EMR_SETWINDOWEXTEX, {1000, 1000})
             .Record(EMR_SETVIEWPORTORGEX, {48, 0})
             .Record(EMR_SETVIEWPORTEXTEX, {48, 96})
             .Record(EMR_RECTANGLE, {100, 100, 1100, 1100}),
         Box(48, 0, 96, 96)},
        {"extents do nothing in the text map mode",
         EmfWriter().Record(EMR_SETWINDOWEXTEX, {1000, 1000}).Record(EMR_RECTANGLE, {0, 0, 48, 96}), Box(0, 0, 48, 96)},
        {"tenths of a millimetre, y up", EmfWriter().Record(EMR_SETMAPMODE, {2}).Record(EMR_RECTANGLE, {0, 0, 127, -254}),
         {{0, 113}, {56.5, 113}, {56.5, 0}, {0, 0}}},
    };
    // In map mode 2, 254 tenths of a millimetre is one inch, 113 on the canvas, and 127 is 56.5;
    // with y pointing up, logical y 0 lands at the top and −254 at 113.
    for (const Case& c : cases) {
        const RecordingCanvas canvas = Play(c.emf);
        // Each case draws one rectangle, so a second path would mean a record drew where it should
        // not.
        ASSERT_EQ(canvas.paths.size(), 1u) << c.name;
        ExpectPoints(canvas.paths[0].path, c.corners, c.name);
    }
}

// The world transform comes first, then the page mapping.
TEST(EmfPlayback, TheWorldTransformIsSetModifiedSavedAndRestored)
{
    // With the world at scale 2, mode 2 puts the translation of 10 first, (x + 10) × 2, sending 0
    // to 1 onto 20 to 22; mode 3 applies the world first, x × 2 + 10, giving 10 to 12.
    struct Case {
        const char* name;
        EmfWriter emf;
        std::vector<TPointF> corners;
    } cases[] = {
        {"set", EmfWriter().RecordBytes(EMR_SETWORLDTRANSFORM, Transform(0.5f, 0, 0, 0.5f, 48, 0)).Record(EMR_RECTANGLE, {0, 0, 96, 96}),
         Box(48, 0, 96, 48)},
        {"transform first, then the world",
         EmfWriter()
             .RecordBytes(EMR_MODIFYWORLDTRANSFORM, Transform(2, 0, 0, 2, 0, 0, 4))
             .RecordBytes(EMR_MODIFYWORLDTRANSFORM, Transform(1, 0, 0, 1, 10, 0, 2))
             .Record(EMR_RECTANGLE, {0, 0, 1, 1}),
         Box(20, 0, 22, 2)},
        {"the world first, then the transform",
         EmfWriter()
             .RecordBytes(EMR_MODIFYWORLDTRANSFORM, Transform(2, 0, 0, 2, 0, 0, 4))
             .RecordBytes(EMR_MODIFYWORLDTRANSFORM, Transform(1, 0, 0, 1, 10, 0, 3))
             .Record(EMR_RECTANGLE, {0, 0, 1, 1}),
         Box(10, 0, 12, 2)},
        {"back to identity",
         EmfWriter()
             .RecordBytes(EMR_SETWORLDTRANSFORM, Transform(3, 0, 0, 3, 5, 5))
             .RecordBytes(EMR_MODIFYWORLDTRANSFORM, Transform(7, 0, 0, 7, 0, 0, 1))
             .Record(EMR_RECTANGLE, {0, 0, 48, 96}),
         Box(0, 0, 48, 96)},
        {"a quarter turn",
         EmfWriter().RecordBytes(EMR_SETWORLDTRANSFORM, Transform(0, 1, -1, 0, 96, 0)).Record(EMR_RECTANGLE, {0, 0, 48, 96}),
         {{113, 0}, {113, 56.5}, {0, 56.5}, {0, 0}}},
        {"restored",
         EmfWriter()
             .Record(EMR_SAVEDC, {})
             .RecordBytes(EMR_SETWORLDTRANSFORM, Transform(3, 0, 0, 3, 5, 5))
             .Record(EMR_RESTOREDC, {-1})
             .Record(EMR_RECTANGLE, {0, 0, 48, 96}),
         Box(0, 0, 48, 96)},
    };
    // In the quarter turn, x' = −y + 96 and y' = x, so corner (48, 0) goes to (96, 48), on the
    // canvas (113, 56.5), and (0, 96) goes to the origin.
    for (const Case& c : cases) {
        const RecordingCanvas canvas = Play(c.emf);
        ASSERT_EQ(canvas.paths.size(), 1u) << c.name;
        ExpectPoints(canvas.paths[0].path, c.corners, c.name);
    }
}

// Between BeginPath and EndPath nothing is drawn; the path is drawn once,
// by the record that ends it.
TEST(EmfPlayback, APathIsFilledStrokedOrBothOnce)
{
    struct Case {
        std::uint32_t record;
        bool pen, brush;
    } cases[] = {{EMR_FILLPATH, false, true}, {EMR_STROKEPATH, true, false}, {EMR_STROKEANDFILLPATH, true, true}};
    for (const Case& c : cases) {
        EmfWriter emf;
        // A triangle through (0, 0), (96, 0) and (96, 96), closed before the path ends.
        emf.Record(EMR_BEGINPATH, {}).Record(EMR_MOVETOEX, {0, 0}).Record(EMR_LINETO, {96, 0}).Record(EMR_LINETO, {96, 96});
        emf.Record(EMR_CLOSEFIGURE, {}).Record(EMR_ENDPATH, {}).Record(c.record, {0, 0, 0, 0});
        emf.Record(c.record, {0, 0, 0, 0}); // the path is gone: draws nothing
        const RecordingCanvas canvas = Play(emf);
        // Calls counts every kind of canvas call, so one call proves both that the figure was not
        // drawn while the path was built and that the repeated record drew nothing.
        ASSERT_EQ(canvas.Calls(), 1u) << c.record;
        const auto& call = canvas.paths[0];
        EXPECT_EQ(call.pen.has_value(), c.pen) << c.record;
        EXPECT_EQ(call.brush.has_value(), c.brush) << c.record;
        // MoveTo, two LineTo and Close; the Close adds no end point, hence three expected points.
        ASSERT_EQ(call.path.elements.size(), 4u) << c.record;
        EXPECT_EQ(call.path.elements[0].op, CanvasPath::Op::MoveTo);
        EXPECT_EQ(call.path.elements[3].op, CanvasPath::Op::Close);
        ExpectPoints(call.path, {{0, 0}, {113, 0}, {113, 113}}, "triangle");
    }
}

TEST(EmfPlayback, APathGathersShapesAndCurvesAndAnOpenOneIsNotDrawn)
{
    EmfWriter emf;
    // Inside a path the rectangle adds its corners to the path rather than drawing them.
    emf.Record(EMR_BEGINPATH, {}).Record(EMR_RECTANGLE, {0, 0, 48, 48}).Record(EMR_MOVETOEX, {48, 48});
    // Three points make one cubic from the current position (48, 48); only its end, (96, 96),
    // becomes (113, 113) among the end points.
    emf.RecordBytes(EMR_POLYBEZIERTO16, Poly(true, {{60, 48}, {96, 60}, {96, 96}}));
    emf.Record(EMR_ENDPATH, {}).Record(EMR_STROKEPATH, {0, 0, 0, 0});
    // This path is never ended, so FillPath draws nothing and the call count stays at one.
    emf.Record(EMR_BEGINPATH, {}).Record(EMR_LINETO, {10, 10}).Record(EMR_FILLPATH, {0, 0, 0, 0});
    const RecordingCanvas canvas = Play(emf);
    ASSERT_EQ(canvas.Calls(), 1u);
    std::vector<TPointF> expected = Box(0, 0, 48, 48);
    expected.push_back({48 * kK, 48 * kK});
    expected.push_back({113, 113});
    ExpectPoints(canvas.paths[0].path, expected, "rectangle and curve");
    EXPECT_EQ(canvas.paths[0].path.elements.back().op, CanvasPath::Op::CubicTo);

    // A polyline leaves the current position where it was: the line after
    // it starts a figure of its own, and closing acts on the polyline.
    EmfWriter figures;
    figures.Record(EMR_BEGINPATH, {}).RecordBytes(EMR_POLYLINE16, Poly(true, {{0, 0}, {96, 0}})).Record(EMR_CLOSEFIGURE, {});
    figures.Record(EMR_LINETO, {96, 96}).Record(EMR_LINETO, {0, 96}).Record(EMR_ENDPATH, {}).Record(EMR_STROKEPATH, {0, 0, 0, 0});
    const RecordingCanvas two = Play(figures);
    ASSERT_EQ(two.paths.size(), 1u);
    std::vector<CanvasPath::Op> ops;
    for (const auto& e : two.paths[0].path.elements)
        ops.push_back(e.op);
    using Op = CanvasPath::Op;
    // The second MoveTo sits at (0, 0), the position before the polyline, which shows the polyline
    // did not move it.
    EXPECT_EQ(ops, (std::vector<Op>{Op::MoveTo, Op::LineTo, Op::Close, Op::MoveTo, Op::LineTo, Op::LineTo}));
    ExpectPoints(two.paths[0].path, {{0, 0}, {113, 0}, {0, 0}, {113, 113}, {0, 113}}, "two figures");
}

TEST(EmfPlayback, PolyRecordsInTheir16And32BitForms)
{
    // The triangle in reference pixels; 96 lands at 113.
    const std::vector<std::pair<int, int>> triangle = {{0, 0}, {96, 0}, {96, 96}};
    const std::vector<TPointF> onCanvas = {{0, 0}, {113, 0}, {113, 113}};
    struct Case {
        const char* name;
        std::uint32_t type;
        bool sixteen;
        bool closed, filled;
    } cases[] = {
        {"polyline 16", EMR_POLYLINE16, true, false, false}, {"polyline 32", EMR_POLYLINE, false, false, false},
        {"polygon 16", EMR_POLYGON16, true, true, true},     {"polygon 32", EMR_POLYGON, false, true, true},
    };
    for (const Case& c : cases) {
        const RecordingCanvas canvas = Play(EmfWriter().RecordBytes(c.type, Poly(c.sixteen, triangle)));
        ASSERT_EQ(canvas.paths.size(), 1u) << c.name;
        ExpectPoints(canvas.paths[0].path, onCanvas, c.name);
        // Only the polygon forms end with a Close, and only they carry a brush.
        EXPECT_EQ(canvas.paths[0].path.elements.back().op == CanvasPath::Op::Close, c.closed) << c.name;
        EXPECT_EQ(canvas.paths[0].brush.has_value(), c.filled) << c.name;
    }

    // The "to" forms start at the current position and move it on.
    EmfWriter to;
    // The polyline starts at the current position (0, 96) and leaves it at (96, 96).
    to.Record(EMR_MOVETOEX, {0, 96}).RecordBytes(EMR_POLYLINETO16, Poly(true, {{48, 48}, {96, 96}}));
    to.RecordBytes(EMR_POLYBEZIERTO, Poly(false, {{96, 0}, {0, 0}, {0, 48}})).RecordBytes(EMR_POLYBEZIER16, Poly(true, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    const RecordingCanvas canvas = Play(to);
    // Each record is drawn as its own path, three in all.
    ASSERT_EQ(canvas.paths.size(), 3u);
    ExpectPoints(canvas.paths[0].path, {{0, 113}, {56.5, 56.5}, {113, 113}}, "polyline to");
    // The bezier starts where the polyline left off, (96, 96), and ends at (0, 48), which lands at
    // (0, 56.5).
    ExpectPoints(canvas.paths[1].path, {{113, 113}, {0, 56.5}}, "bezier to");
    // The form without "to" starts at its own first point, (0, 0), not at the current position (0,
    // 48).
    ExpectPoints(canvas.paths[2].path, {{0, 0}, {3 * kK, 3 * kK}}, "bezier 16");

    // Poly-polygon: figure count, total, the counts, the points.
    Bytes poly(16, 0);
    // Two figures, six points in total, three in each.
    for (const std::uint32_t v : {2u, 6u, 3u, 3u})
        Put32(poly, v);
    // Twelve 16-bit values make the six points: (0, 0), (48, 0), (0, 48) and (48, 48), (96, 48),
    // (48, 96).
    for (const int v : {0, 0, 48, 0, 0, 48, 48, 48, 96, 48, 48, 96})
        Put16(poly, static_cast<std::uint32_t>(v));
    const RecordingCanvas polys = Play(EmfWriter().RecordBytes(EMR_POLYPOLYGON16, poly));
    // Both figures belong to a single path.
    ASSERT_EQ(polys.paths.size(), 1u);
    ExpectPoints(polys.paths[0].path, {{0, 0}, {56.5, 0}, {0, 56.5}, {56.5, 56.5}, {113, 56.5}, {56.5, 113}},
                 "poly-polygon 16");
}

// Arcs run counter-clockwise as the picture shows them, also when the map
// mode turns the y axis up, unless the arc direction says clockwise.
TEST(EmfPlayback, ArcsFollowTheArcDirectionAsShown)
{
    // The arc's box is 0 to 96; it runs from the radial through (96, 48), the right middle, to the
    // one through (48, 0), the top middle, a single quarter turn counter-clockwise on screen.
    const RecordingCanvas ccw = Play(EmfWriter().Record(EMR_ARC, {0, 0, 96, 96, 96, 48, 48, 0}));
    ASSERT_EQ(ccw.paths.size(), 1u);
    ExpectPoints(ccw.paths[0].path, {{113, 56.5}, {56.5, 0}}, "counter-clockwise");

    // Going clockwise from the right middle passes the bottom and the left before the top: three
    // quarters, four end points.
    const RecordingCanvas cw = Play(EmfWriter().Record(EMR_SETARCDIRECTION, {2}).Record(EMR_ARC, {0, 0, 96, 96, 96, 48, 48, 0}));
    ASSERT_EQ(cw.paths.size(), 1u);
    ExpectPoints(cw.paths[0].path, {{113, 56.5}, {56.5, 113}, {0, 56.5}, {56.5, 0}}, "clockwise");

    const RecordingCanvas yUp =
        Play(EmfWriter().Record(EMR_SETMAPMODE, {2}).Record(EMR_ARC, {0, 0, 254, -254, 254, -127, 127, 0}));
    ASSERT_EQ(yUp.paths.size(), 1u);
    ExpectPoints(yUp.paths[0].path, {{113, 56.5}, {56.5, 0}}, "y up");
}

TEST(EmfPlayback, PensAndBrushesByIndexAndStockObjects)
{
    EmfWriter emf;
    emf.Record(EMR_CREATEPEN, {1, 1, 8, 0, ColorRef(kRed)});         // index, dashed, width 8
    emf.Record(EMR_CREATEBRUSHINDIRECT, {2, 0, ColorRef(kGreen), 0}); // index, solid
    // Index, no bitmap, geometric solid pen of width 96, solid blue brush.
    emf.Record(EMR_EXTCREATEPEN, {3, 0, 0, 0, 0, 0x00010000, 96, 0, ColorRef(kBlue), 0, 0});
    // The first rectangle uses pen 1 and brush 2.
    emf.Record(EMR_SELECTOBJECT, {1}).Record(EMR_SELECTOBJECT, {2}).Record(EMR_RECTANGLE, {0, 0, 1, 1});
    // Pen 3 with the stock object 4, which the assertions expect as a black brush.
    emf.Record(EMR_SELECTOBJECT, {3}).Record(EMR_SELECTOBJECT, {kStock | 4}).Record(EMR_RECTANGLE, {0, 0, 1, 1});
    // Stock 8 leaves no pen, and stock 0 gives a white brush.
    emf.Record(EMR_SELECTOBJECT, {kStock | 8}).Record(EMR_SELECTOBJECT, {kStock | 0}).Record(EMR_RECTANGLE, {0, 0, 1, 1});
    // Stock 6 gives a white pen, and stock 5 leaves no brush.
    emf.Record(EMR_SELECTOBJECT, {kStock | 6}).Record(EMR_SELECTOBJECT, {kStock | 5}).Record(EMR_RECTANGLE, {0, 0, 1, 1});
    // Brush 2 is deleted before it is selected again, so the brush left by stock 5 remains.
    emf.Record(EMR_DELETEOBJECT, {2}).Record(EMR_SELECTOBJECT, {2}).Record(EMR_RECTANGLE, {0, 0, 1, 1});
    const RecordingCanvas canvas = Play(emf);
    ASSERT_EQ(canvas.paths.size(), 5u);

    const auto& first = canvas.paths[0];
    EXPECT_EQ(first.pen->color, (TColor{255, 0, 0}));
    EXPECT_EQ(first.pen->style, TPenStyle::Dash);
    // A width of 8 logical units is 8 × kK, about 9.42, on the canvas.
    EXPECT_NEAR(first.pen->width, 8 * kK, 1e-9);
    EXPECT_EQ(first.brush->color, (TColor{0, 255, 0}));

    const auto& second = canvas.paths[1];
    EXPECT_EQ(second.pen->color, (TColor{0, 0, 255}));
    // A width of 96 reference pixels is the full 113.
    EXPECT_NEAR(second.pen->width, 113, 1e-9);
    EXPECT_EQ(second.brush->color, (TColor{0, 0, 0}));

    EXPECT_FALSE(canvas.paths[2].pen.has_value());
    EXPECT_EQ(canvas.paths[2].brush->color, (TColor{255, 255, 255}));
    EXPECT_EQ(canvas.paths[3].pen->color, (TColor{255, 255, 255}));
    EXPECT_FALSE(canvas.paths[3].brush.has_value());
    // Selecting a deleted slot changes nothing.
    EXPECT_FALSE(canvas.paths[4].brush.has_value());
}

// A pen's style word holds its end caps and joins, for the extended pen and
// the plain one alike; the miter limit is the drawing state's.
TEST(EmfPlayback, PensKeepTheirEndCapsAndJoinsAndTheMiterLimit)
{
    struct Case {
        const char* name;
        std::uint32_t type;
        std::int32_t style;
        LineCap cap;
        LineJoin join;
    } cases[] = {
        {"extended, no bits: round", EMR_EXTCREATEPEN, 0x00010000, LineCap::Round, LineJoin::Round},
        {"extended, square and bevelled", EMR_EXTCREATEPEN, 0x00011100, LineCap::Square, LineJoin::Bevel},
        {"extended, flat and mitred", EMR_EXTCREATEPEN, 0x00012200, LineCap::Flat, LineJoin::Miter},
        {"plain, flat and mitred", EMR_CREATEPEN, 0x2200, LineCap::Flat, LineJoin::Miter},
    };
    for (const Case& c : cases) {
        EmfWriter emf;
        // The extended pen keeps its style in the sixth word and the plain pen in the second; both
        // are width 8 and red.
        if (c.type == EMR_EXTCREATEPEN)
            emf.Record(EMR_EXTCREATEPEN, {1, 0, 0, 0, 0, c.style, 8, 0, ColorRef(kRed), 0, 0});
        else
            emf.Record(EMR_CREATEPEN, {1, c.style, 8, 0, ColorRef(kRed)});
        emf.Record(EMR_SELECTOBJECT, {1}).Record(EMR_LINETO, {50, 50});
        // The limit is set after the first line, which therefore keeps the default of 10.
        emf.Record(EMR_SETMITERLIMIT, {4}).Record(EMR_LINETO, {90, 10});
        const RecordingCanvas canvas = Play(emf);
        ASSERT_EQ(canvas.paths.size(), 2u) << c.name;
        EXPECT_EQ(canvas.paths[0].pen->cap, c.cap) << c.name;
        EXPECT_EQ(canvas.paths[0].pen->join, c.join) << c.name;
        EXPECT_EQ(canvas.paths[0].pen->miterLimit, 10) << c.name << ": the default limit";
        EXPECT_EQ(canvas.paths[1].pen->miterLimit, 4) << c.name;
    }
}

// A user style's lengths are logical units for a pen with a width, and the
// reference device's pixels for the thinnest; more lengths than GDI takes,
// or lengths of nothing, leave the line solid.
TEST(EmfPlayback, AUserStylesDashesAreMappedAsThePenIs)
{
    struct Case {
        const char* name;
        std::int32_t width;
        std::vector<std::int32_t> lengths;
        TPenStyle style;
        std::vector<double> dashes;
    } cases[] = {
        {"with a width, under a mapping of 2", 4, {6, 3, 1}, TPenStyle::User, {12 * kK, 6 * kK, 2 * kK}},
        {"the thinnest: reference pixels", 0, {6, 3}, TPenStyle::User, {6 * kK, 3 * kK}},
        {"seventeen lengths", 4, std::vector<std::int32_t>(17, 2), TPenStyle::Solid, {}},
        {"lengths of nothing", 4, {0, 0}, TPenStyle::Solid, {}},
    };
    for (const Case& c : cases) {
        // The two style words differ only in the bit the pen test above calls geometric; the last
        // word before the lengths is their count.
        std::vector<std::int32_t> pen{1, 0, 0, 0, 0, c.width > 0 ? 0x00010007 : 0x00000007, c.width, 0, ColorRef(kRed), 0,
                                      static_cast<std::int32_t>(c.lengths.size())};
        pen.insert(pen.end(), c.lengths.begin(), c.lengths.end());
        Bytes record;
        for (const std::int32_t v : pen)
            Put32(record, static_cast<std::uint32_t>(v));
        EmfWriter emf;
        // A window extent of 1 over a viewport extent of 2 doubles logical units, so lengths 6, 3,
        // 1 become 12, 6, 2 reference pixels, then times kK.
        emf.Record(EMR_SETMAPMODE, {8}).Record(EMR_SETWINDOWEXTEX, {1, 1}).Record(EMR_SETVIEWPORTEXTEX, {2, 2});
        emf.RecordBytes(EMR_EXTCREATEPEN, record).Record(EMR_SELECTOBJECT, {1}).Record(EMR_LINETO, {40, 40});
        const RecordingCanvas canvas = Play(emf);
        ASSERT_EQ(canvas.paths.size(), 1u) << c.name;
        const TPen& drawn = *canvas.paths[0].pen;
        EXPECT_EQ(drawn.style, c.style) << c.name;
        // A solid line has no dashes, so both sizes are zero there.
        ASSERT_EQ(drawn.dashes.size(), c.dashes.size()) << c.name;
        for (std::size_t i = 0; i < c.dashes.size(); ++i)
            EXPECT_NEAR(drawn.dashes[i], c.dashes[i], 1e-9) << c.name << " length " << i;
    }
}

// A font's height: negative is the character height, positive the cell's,
// which the canvas measures with the face's leading. Where the frame is
// played into a square of another shape, the text is stretched with it.
TEST(EmfPlayback, TextHeightsAreOfTheCharacterOrOfTheCellAndStretchWithThePicture)
{
    // A font record: object index 1, the height, three zeros, weight 400, then zero padding to 4 +
    // 28 + 64 bytes, the index, the fixed font fields and a 32-character UTF-16 face.
    const auto font = [](std::int32_t height) {
        Bytes b;
        Put32(b, 1);
        for (const std::int32_t v : {height, 0, 0, 0, 400})
            Put32(b, static_cast<std::uint32_t>(v));
        b.resize(4 + 28 + 64, 0);
        return b;
    };
    Bytes text(16, 0);
    Put32(text, 1);
    PutFloat(text, 1);
    PutFloat(text, 1);
    // Reference point (10, 20), one character, the string at offset 76 = 8 for the type and size +
    // 16 bounds + 4 mode + 8 scales + 40 for these ten words, so it follows at once.
    for (const std::uint32_t v : {10u, 20u, 1u, 76u, 0u, 0u, 0u, 0u, 0u, 0u})
        Put32(text, v);
    PutUtf16(text, u"A");

    // Bounds of height 47 and a frame of 1269 make the picture 48 pixels high and 96 wide; in the
    // square the vertical scale is 113 / 48 = 2 × kK and the horizontal kK, so height 24 becomes
    // 48 × kK and the width scale 0.5.
    EmfHeaderSpec wide; // twice as wide as it is high, played into the square
    wide.bounds[3] = 47;
    wide.frame[3] = 1269;
    struct Case {
        const char* name;
        EmfHeaderSpec header;
        std::int32_t height;
        double expectedHeight, expectedWidthScale;
        bool cell;
    } cases[] = {
        {"character height", {}, -24, 24 * kK, 1, false},
        {"cell height", {}, 24, 24 * kK, 1, true},
        {"a frame twice as wide as high", wide, -24, 48 * kK, 0.5, false},
    };
    for (const Case& c : cases) {
        EmfWriter emf(c.header);
        emf.RecordBytes(EMR_EXTCREATEFONTINDIRECTW, font(c.height)).Record(EMR_SELECTOBJECT, {1});
        emf.RecordBytes(EMR_EXTTEXTOUTW, text);
        const RecordingCanvas canvas = Play(emf);
        ASSERT_EQ(canvas.texts.size(), 1u) << c.name;
        EXPECT_NEAR(canvas.texts[0].font.height, c.expectedHeight, 1e-6) << c.name;
        EXPECT_EQ(canvas.texts[0].font.cellHeight, c.cell) << c.name;
        EXPECT_NEAR(canvas.texts[0].font.widthScale, c.expectedWidthScale, 1e-6) << c.name;
    }
}

// The text record: bounds, graphics mode, scales, then the reference point,
// character count, string offset, options, rectangle, offset of the advances.
TEST(EmfPlayback, ExtTextOutInUtf16AndInTheCodePage)
{
    Bytes font;
    Put32(font, 1);
    for (const int v : {-24, 0, 0, 0, 700})
        Put32(font, static_cast<std::uint32_t>(v));
    // Eight single-byte fields follow the weight; the first, set to 1, is the one the assertion
    // below reads as italic.
    font.insert(font.end(), {1, 0, 0, 0, 0, 0, 0, 0});
    PutUtf16(font, u"Tahoma");
    font.resize(4 + 28 + 64, 0);

    auto text = [](const Bytes& string, std::size_t count) {
        Bytes b(16, 0);
        Put32(b, 1);
        PutFloat(b, 1);
        PutFloat(b, 1);
        for (const std::uint32_t v : {10u, 20u, static_cast<std::uint32_t>(count), 76u, 0u, 0u, 0u, 0u, 0u, 0u})
            Put32(b, v);
        b.insert(b.end(), string.begin(), string.end());
        return b;
    };
    Bytes wide;
    // Six characters plus a surrogate pair are eight UTF-16 units: the count is in units, 16 bytes
    // / 2, not characters.
    PutUtf16(wide, u"Gr\u00FC\u00DFe \U0001F600");
    // Single bytes, decoded through the code page; the assertion below expects the last as é.
    const Bytes narrow = {'c', 'a', 'f', 0xE9};

    EmfWriter emf;
    emf.RecordBytes(EMR_EXTCREATEFONTINDIRECTW, font).Record(EMR_SELECTOBJECT, {1});
    emf.RecordBytes(EMR_EXTTEXTOUTW, text(wide, wide.size() / 2));
    emf.RecordBytes(EMR_EXTTEXTOUTA, text(narrow, narrow.size()));
    const RecordingCanvas canvas = Play(emf);
    ASSERT_EQ(canvas.texts.size(), 2u);
    // Both strings reach the canvas as UTF-8.
    EXPECT_EQ(canvas.texts[0].text, "Gr\u00FC\u00DFe \U0001F600");
    EXPECT_EQ(canvas.texts[1].text, "caf\u00E9");
    const CanvasText& t = canvas.texts[0];
    // The reference point (10, 20) is scaled by kK like any coordinate.
    EXPECT_NEAR(t.origin.x, 10 * kK, 1e-9);
    EXPECT_NEAR(t.origin.y, 20 * kK, 1e-9);
    EXPECT_EQ(t.font.face, "Tahoma");
    EXPECT_NEAR(t.font.height, 24 * kK, 1e-9);
    EXPECT_EQ(t.font.weight, 700);
    EXPECT_TRUE(t.font.italic);
}

// A bottom-up bitmap's source rectangle counts from its bottom row.
TEST(EmfPlayback, StretchDibitsDrawsTheSourceRectangleOverTheDestination)
{
    // The whole 2 × 2 bitmap stretched over the 96-pixel square fills the 113-pixel canvas, one
    // colour per quadrant.
    const RecordingCanvas whole = Play(EmfWriter().RecordBytes(EMR_STRETCHDIBITS, StretchDibits(0, 0, 96, 96, 0, 0, 2, 2)));
    ASSERT_EQ(whole.images.size(), 1u);
    EXPECT_EQ(whole.images[0].dest, (TRectF{0, 0, 113, 113}));
    EXPECT_EQ(whole.At(10, 10), kRed);
    EXPECT_EQ(whole.At(100, 10), kGreen);
    EXPECT_EQ(whole.At(10, 100), kBlue);
    EXPECT_EQ(whole.At(100, 100), kWhite);

    // A source one row high from row 0: in a bottom-up bitmap that is the bottom row, blue and
    // white, stretched over the whole destination.
    const RecordingCanvas bottomRow = Play(EmfWriter().RecordBytes(EMR_STRETCHDIBITS, StretchDibits(0, 0, 96, 96, 0, 0, 2, 1)));
    EXPECT_EQ(bottomRow.At(10, 10), kBlue);
    EXPECT_EQ(bottomRow.At(100, 100), kWhite);

    // Half the square, mirrored: a negative destination width.
    const RecordingCanvas mirrored = Play(EmfWriter().RecordBytes(EMR_STRETCHDIBITS, StretchDibits(48, 0, -48, 96, 0, 0, 2, 2)));
    ASSERT_EQ(mirrored.images.size(), 1u);
    EXPECT_EQ(mirrored.images[0].dest, (TRectF{0, 0, 57, 113}));
    EXPECT_EQ(mirrored.At(5, 10), kGreen);
    EXPECT_EQ(mirrored.At(50, 10), kRed);
    // x 100 lies outside the 57-wide destination, so the canvas background shows there.
    EXPECT_EQ(mirrored.At(100, 10), mirrored.background);
}

TEST(EmfPlayback, ACountReachingPastItsRecordEndsPlayback)
{
    // A polyline claiming a billion points but carrying only one.
    Bytes billion(16, 0);
    Put32(billion, 1000000000);
    Put32(billion, 0);
    Put32(billion, 0);
    EmfWriter emf;
    // Only the first rectangle draws; playback stops at the polyline, so the rectangle after it
    // never plays.
    emf.Record(EMR_RECTANGLE, {0, 0, 10, 10}).RecordBytes(EMR_POLYLINE, billion).Record(EMR_RECTANGLE, {0, 0, 20, 20});
    EXPECT_EQ(Play(emf).paths.size(), 1u);

    // A bits offset near 2^31, far past the record's end.
    const Bytes offsets = StretchDibits(0, 0, 96, 96, 0, 0, 2, 2, 0x7FFFFFF0);
    // Playback stops at the bitmap, so the rectangle after it draws nothing.
    EXPECT_EQ(Play(EmfWriter().RecordBytes(EMR_STRETCHDIBITS, offsets).Record(EMR_RECTANGLE, {0, 0, 1, 1})).Calls(), 0u);
}

// A gradient rectangle has its first corner's colour along the side through
// that corner and the second corner's along the opposite side, across the
// rectangle or down it, also when the world transform shears it.
TEST(EmfPlayback, GradientRectanglesRunFromOneCornersColourToTheOthers)
{
    // Opposite corners of a 96 by 48 rectangle, red at the top left and blue at the bottom right.
    const std::vector<Vertex> corners{{0, 0, kRed}, {96, 48, kBlue}};
    // In the sheared case x' = x + 0.5y, so (0, 48) moves to (24, 48) and (96, 48) to (120, 48).
    struct Case {
        const char* name;
        EmfWriter emf;
        Rgb startColour, endColour;
        std::vector<TPointF> startSide, endSide; // canvas points
    } cases[] = {
        {"across", EmfWriter().RecordBytes(EMR_GRADIENTFILL, GradientFill(0, corners, {0, 1})), kRed, kBlue,
         {{0, 0}, {0, 48 * kK}}, {{96 * kK, 0}, {96 * kK, 48 * kK}}},
        {"down", EmfWriter().RecordBytes(EMR_GRADIENTFILL, GradientFill(1, corners, {0, 1})), kRed, kBlue,
         {{0, 0}, {96 * kK, 0}}, {{0, 48 * kK}, {96 * kK, 48 * kK}}},
        {"across from the right", EmfWriter().RecordBytes(EMR_GRADIENTFILL, GradientFill(0, corners, {1, 0})), kBlue,
         kRed, {{96 * kK, 0}, {96 * kK, 48 * kK}}, {{0, 0}, {0, 48 * kK}}},
        {"sheared",
         EmfWriter()
             .RecordBytes(EMR_SETWORLDTRANSFORM, Transform(1, 0, 0.5f, 1, 0, 0))
             .RecordBytes(EMR_GRADIENTFILL, GradientFill(0, corners, {0, 1})),
         kRed, kBlue, {{0, 0}, {24 * kK, 48 * kK}}, {{96 * kK, 0}, {120 * kK, 48 * kK}}},
    };
    for (const Case& c : cases) {
        const RecordingCanvas canvas = Play(c.emf);
        ASSERT_EQ(canvas.paths.size(), 1u) << c.name;
        const RecordingCanvas::PathCall& call = canvas.paths[0];
        EXPECT_FALSE(call.pen) << c.name;
        ASSERT_TRUE(call.brush) << c.name;
        EXPECT_EQ(call.brush->style, TBrushStyle::LinearGradient) << c.name;
        // The brush's own colour is the start colour and the gradient's toColor is the end colour.
        EXPECT_EQ(call.brush->color, Colour(c.startColour)) << c.name;
        EXPECT_EQ(call.brush->gradient.toColor, Colour(c.endColour)) << c.name;
        // Points on the start side lie at position 0 and those on the end side at 1.
        for (const TPointF p : c.startSide)
            EXPECT_NEAR(GradientPosition(*call.brush, p), 0, 1e-9) << c.name << " at " << p.x << ", " << p.y;
        for (const TPointF p : c.endSide)
            EXPECT_NEAR(GradientPosition(*call.brush, p), 1, 1e-9) << c.name << " at " << p.x << ", " << p.y;
        const std::vector<TPointF> outline = EndPoints(call.path);
        // std::find compares points exactly, so each start-side corner must appear unrounded in
        // the outline.
        for (const TPointF p : c.startSide)
            EXPECT_NE(std::find(outline.begin(), outline.end(), p), outline.end()) << c.name << ": corner missing";
    }
}

// Counts and indexes are checked against the record: a count beyond it
// leaves the record out, an index beyond the vertices its rectangle; the
// records after it still play. Triangles are not drawn.
TEST(EmfPlayback, GradientFillsKeepWithinTheirRecord)
{
    // The same two corners as the previous test.
    const std::vector<Vertex> corners{{0, 0, kRed}, {96, 48, kBlue}};
    struct Case {
        const char* name;
        Bytes record;
        std::size_t gradients;
    } cases[] = {
        {"two rectangles", GradientFill(0, corners, {0, 1, 1, 0}), 2},
        {"a vertex count beyond the record", GradientFill(0, corners, {0, 1}, 1000000000), 0},
        {"a vertex count one beyond the record", GradientFill(0, corners, {0, 1}, 3), 0},
        {"an index beyond the vertices", GradientFill(0, corners, {0, 2, 1, 0}), 1},
        {"an index at the top of the range", GradientFill(1, corners, {0xFFFFFFFF, 1}), 0},
        {"triangles", GradientFill(2, {{0, 0, kRed}, {96, 0, kGreen}, {0, 96, kBlue}}, {0, 1, 2}), 0},
        {"an unknown mode", GradientFill(7, corners, {0, 1}), 0},
    };
    for (const Case& c : cases) {
        const RecordingCanvas canvas =
            Play(EmfWriter().RecordBytes(EMR_GRADIENTFILL, c.record).Record(EMR_RECTANGLE, {0, 0, 10, 10}));
        // Only paths with a gradient brush are counted, leaving out the plain rectangle.
        const auto gradients = std::count_if(canvas.paths.begin(), canvas.paths.end(), [](const auto& call) {
            return call.brush && call.brush->style == TBrushStyle::LinearGradient;
        });
        EXPECT_EQ(static_cast<std::size_t>(gradients), c.gradients) << c.name;
        // The trailing rectangle still draws in every case, so the total is the gradient count
        // plus one.
        EXPECT_EQ(canvas.paths.size(), c.gradients + 1) << c.name << ": the rectangle after it";
    }
}
