#include "imaging/metafile/EmfPlayer.h"

#include "imaging/bytes/ByteReader.h"
#include "imaging/metafile/MetafileDevice.h"
#include "imaging/metafile/MetafileRecords.h"
#include "imaging/metafile/TextEncoding.h"

#include <algorithm>
#include <optional>

namespace ruvelt {

namespace {

constexpr std::uint32_t kStockObject = 0x80000000;
constexpr std::uint32_t ETO_OPAQUE = 2;
constexpr std::uint32_t PS_GEOMETRIC = 0x00010000;
constexpr std::uint32_t BS_NULL = 1;
constexpr std::uint32_t PS_USERSTYLE = 7;
constexpr std::size_t kMaxStyleEntries = 16; // the most ExtCreatePen takes
constexpr std::size_t kFaceBytes = 64;
constexpr std::uint32_t GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1;
constexpr std::size_t kVertexBytes = 16, kGradientRectBytes = 8;

class EmfRecordPlayer {
public:
    EmfRecordPlayer(MetafileDevice& device, const ByteReader& record) : d_(device), r_(record) {}

    void Play(std::uint32_t type);

private:
    double I(std::size_t at) const { return r_.I32(at); }
    TPointF Point(std::size_t at) const { return {I(at), I(at + 4)}; }
    TRectF Box(std::size_t at) const { return {I(at), I(at + 4), I(at + 8), I(at + 12)}; }
    Affine Transform(std::size_t at) const
    {
        return {r_.F32(at), r_.F32(at + 4), r_.F32(at + 8), r_.F32(at + 12), r_.F32(at + 16), r_.F32(at + 20)};
    }
    // The points of a poly record: count at 24, points from 28.
    std::vector<TPointF> Points(bool sixteen) const
    {
        return sixteen ? ReadPoints16(r_, 28, r_.U32(24)) : ReadPoints32(r_, 28, r_.U32(24));
    }
    void PolyPoly(bool sixteen, bool polygon);
    void CreateFont();
    void CreatePen();
    void UserStyle(LogPen& pen) const;
    void Text(bool wide);
    // The bitmap a record carries at the offsets it names.
    std::optional<DibPixels> Dib(std::size_t infoOffsetAt, std::size_t bitsOffsetAt) const;
    void StretchDibits();
    void Blit(bool stretch);
    void GradientFill();

    MetafileDevice& d_;
    const ByteReader& r_;
};

void EmfRecordPlayer::Play(std::uint32_t type)
{
    DcState& s = d_.State();
    switch (type) {
    case EMR_SETMAPMODE: d_.SetMapMode(r_.U32(8)); break;
    case EMR_SETWINDOWEXTEX: d_.SetWindowExt(Point(8)); break;
    case EMR_SETWINDOWORGEX: d_.SetWindowOrg(Point(8)); break;
    case EMR_SETVIEWPORTEXTEX: d_.SetViewportExt(Point(8)); break;
    case EMR_SETVIEWPORTORGEX: d_.SetViewportOrg(Point(8)); break;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
        const double xNum = I(8), xDenom = I(12), yNum = I(16), yDenom = I(20);
        if (xDenom == 0 || yDenom == 0)
            break;
        const TPointF& ext = type == EMR_SCALEWINDOWEXTEX ? s.windowExt : s.viewportExt;
        const TPointF scaled{ext.x * xNum / xDenom, ext.y * yNum / yDenom};
        type == EMR_SCALEWINDOWEXTEX ? d_.SetWindowExt(scaled) : d_.SetViewportExt(scaled);
        break;
    }
    case EMR_SETWORLDTRANSFORM: d_.SetWorldTransform(Transform(8)); break;
    case EMR_MODIFYWORLDTRANSFORM: d_.ModifyWorldTransform(Transform(8), r_.U32(32)); break;
    case EMR_SETBKMODE: s.opaqueBackground = r_.U32(8) == 2; break;
    case EMR_SETPOLYFILLMODE: s.fillRule = r_.U32(8) == 2 ? FillRule::Winding : FillRule::Alternate; break;
    case EMR_SETTEXTALIGN: s.textAlign = r_.U32(8); break;
    case EMR_SETTEXTCOLOR: s.textColor = ReadColorRef(r_, 8); break;
    case EMR_SETBKCOLOR: s.backColor = ReadColorRef(r_, 8); break;
    case EMR_SETARCDIRECTION: s.arcsClockwise = r_.U32(8) == 2; break;
    case EMR_SETMITERLIMIT: s.miterLimit = r_.U32(8); break;
    case EMR_SAVEDC: d_.SaveDC(); break;
    case EMR_RESTOREDC: d_.RestoreDC(r_.I32(8)); break;

    case EMR_CREATEPEN:
        d_.CreateObjectAt(r_.U32(8), PenOf(r_.U32(12), std::abs(I(16)), ReadColorRef(r_, 24)));
        break;
    case EMR_EXTCREATEPEN: CreatePen(); break;
    case EMR_CREATEBRUSHINDIRECT:
        d_.CreateObjectAt(r_.U32(8), BrushOf(r_.U32(12), ReadColorRef(r_, 16), r_.U32(20)));
        break;
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: d_.CreateObjectAt(r_.U32(8), PatternBrushOf(Dib(16, 24))); break;
    case EMR_EXTCREATEFONTINDIRECTW: CreateFont(); break;
    case EMR_CREATEPALETTE: d_.CreateObjectAt(r_.U32(8), OtherObject{}); break;
    case EMR_SELECTOBJECT: {
        const std::uint32_t index = r_.U32(8);
        if (index & kStockObject)
            d_.SelectStockObject(index & ~kStockObject);
        else
            d_.SelectObject(index);
        break;
    }
    case EMR_DELETEOBJECT: d_.DeleteObject(r_.U32(8)); break;

    case EMR_MOVETOEX: d_.MoveTo(Point(8)); break;
    case EMR_LINETO: d_.LineTo(Point(8)); break;
    case EMR_POLYLINE: case EMR_POLYLINE16: d_.Polyline(Points(type == EMR_POLYLINE16)); break;
    case EMR_POLYLINETO: case EMR_POLYLINETO16: d_.PolylineTo(Points(type == EMR_POLYLINETO16)); break;
    case EMR_POLYBEZIER: case EMR_POLYBEZIER16: d_.PolyBezier(Points(type == EMR_POLYBEZIER16)); break;
    case EMR_POLYBEZIERTO: case EMR_POLYBEZIERTO16: d_.PolyBezierTo(Points(type == EMR_POLYBEZIERTO16)); break;
    case EMR_POLYGON: case EMR_POLYGON16: d_.Polygon(Points(type == EMR_POLYGON16)); break;
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYLINE16: PolyPoly(type == EMR_POLYPOLYLINE16, false); break;
    case EMR_POLYPOLYGON: case EMR_POLYPOLYGON16: PolyPoly(type == EMR_POLYPOLYGON16, true); break;
    case EMR_RECTANGLE: d_.Rectangle(Box(8)); break;
    case EMR_ROUNDRECT: d_.RoundRect(Box(8), I(24), I(28)); break;
    case EMR_ELLIPSE: d_.Ellipse(Box(8)); break;
    case EMR_ARC: d_.Arc(Box(8), Point(24), Point(32), ArcKind::Arc); break;
    case EMR_CHORD: d_.Arc(Box(8), Point(24), Point(32), ArcKind::Chord); break;
    case EMR_PIE: d_.Arc(Box(8), Point(24), Point(32), ArcKind::Pie); break;
    case EMR_ARCTO: d_.ArcTo(Box(8), Point(24), Point(32)); break;

    case EMR_BEGINPATH: d_.BeginPath(); break;
    case EMR_ENDPATH: d_.EndPath(); break;
    case EMR_CLOSEFIGURE: d_.CloseFigure(); break;
    case EMR_FILLPATH: d_.FillPath(); break;
    case EMR_STROKEPATH: d_.StrokePath(); break;
    case EMR_STROKEANDFILLPATH: d_.StrokeAndFillPath(); break;
    case EMR_ABORTPATH: d_.AbortPath(); break;

    case EMR_EXTTEXTOUTA: Text(false); break;
    case EMR_EXTTEXTOUTW: Text(true); break;
    case EMR_STRETCHDIBITS: StretchDibits(); break;
    case EMR_BITBLT: Blit(false); break;
    case EMR_STRETCHBLT: Blit(true); break;
    case EMR_GRADIENTFILL: GradientFill(); break;
    default: break;
    }
}

// Figure count at 24, total points at 28, the counts from 32, then the points.
void EmfRecordPlayer::PolyPoly(bool sixteen, bool polygon)
{
    const std::size_t pointBytes = sixteen ? 4 : 8;
    const std::vector<std::uint32_t> counts = ReadCounts(r_, 32, r_.U32(24), 4, pointBytes);
    const std::size_t at = 32 + counts.size() * 4;
    const auto total = static_cast<std::size_t>(Total(counts));
    const std::vector<TPointF> points = sixteen ? ReadPoints16(r_, at, total) : ReadPoints32(r_, at, total);
    polygon ? d_.PolyPolygon(points, counts) : d_.PolyPolyline(points, counts);
}

// The index at 8, then a LOGFONTW.
void EmfRecordPlayer::CreateFont()
{
    LogFont font;
    font.height = r_.I32(12);
    font.escapement = r_.I32(20);
    font.weight = r_.I32(28);
    font.italic = r_.U8(32) != 0;
    font.underline = r_.U8(33) != 0;
    font.strikeOut = r_.U8(34) != 0;
    font.face = Utf16LeToUtf8(r_.Span(40, std::min(kFaceBytes, r_.Size() - std::min<std::size_t>(40, r_.Size()))));
    d_.CreateObjectAt(r_.U32(8), std::move(font));
}

// The index at 8, the brush's bitmap offsets, then the pen: style, width,
// brush style, colour.
void EmfRecordPlayer::CreatePen()
{
    const std::uint32_t style = r_.U32(28);
    LogPen pen = PenOf(style, (style & PS_GEOMETRIC) ? r_.U32(32) : 0, ReadColorRef(r_, 40));
    if ((style & 0xF) == PS_USERSTYLE)
        UserStyle(pen);
    if (r_.U32(36) == BS_NULL)
        pen.style = TPenStyle::Null;
    d_.CreateObjectAt(r_.U32(8), std::move(pen));
}

// The style's count at 48, then its lengths. A count above what GDI takes,
// or lengths that add up to nothing, leave the line solid.
void EmfRecordPlayer::UserStyle(LogPen& pen) const
{
    const std::size_t count = r_.U32(48);
    if (count == 0 || count > kMaxStyleEntries)
        return;
    std::vector<double> dashes;
    double total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        dashes.push_back(r_.U32(52 + 4 * i));
        total += dashes.back();
    }
    if (total <= 0)
        return;
    pen.style = TPenStyle::User;
    pen.dashes = std::move(dashes);
}

// The bounds, the vertex count at 24, the count of shapes at 28, the mode
// at 32, then the vertices (a point and 16-bit red, green, blue and alpha)
// and the shapes. The rectangle modes are drawn, each rectangle by the
// indexes of two opposite corners; triangles are not. A count beyond what
// the record holds, or an index beyond the vertices, leaves the record or
// the rectangle out.
void EmfRecordPlayer::GradientFill()
{
    constexpr std::size_t kVerticesAt = 36;
    const std::uint32_t mode = r_.U32(32);
    if (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)
        return;
    const std::size_t vertices = r_.U32(24), rects = r_.U32(28);
    if (vertices > (r_.Size() - kVerticesAt) / kVertexBytes)
        return;
    const std::size_t rectsAt = kVerticesAt + vertices * kVertexBytes;
    if (rects > (r_.Size() - rectsAt) / kGradientRectBytes)
        return;
    const auto vertex = [this](std::size_t at) {
        const TColor colour{static_cast<std::uint8_t>(r_.U16(at + 8) >> 8), static_cast<std::uint8_t>(r_.U16(at + 10) >> 8),
                            static_cast<std::uint8_t>(r_.U16(at + 12) >> 8)};
        return std::pair{Point(at), colour};
    };
    for (std::size_t i = 0; i < rects; ++i) {
        const std::uint32_t first = r_.U32(rectsAt + i * kGradientRectBytes);
        const std::uint32_t second = r_.U32(rectsAt + i * kGradientRectBytes + 4);
        if (first >= vertices || second >= vertices)
            continue;
        const auto [corner, cornerColour] = vertex(kVerticesAt + first * kVertexBytes);
        const auto [opposite, oppositeColour] = vertex(kVerticesAt + second * kVertexBytes);
        d_.GradientRect(corner, cornerColour, opposite, oppositeColour, mode == GRADIENT_FILL_RECT_V);
    }
}

// The bounds, graphics mode and scales, then the text: reference point at
// 36, character count at 44, string offset at 48, options at 52, the
// opaque rectangle at 56, the offset of the advances at 72.
void EmfRecordPlayer::Text(bool wide)
{
    const std::size_t count = r_.U32(44), stringAt = r_.U32(48);
    const std::uint32_t options = r_.U32(52);
    const std::size_t unit = wide ? 2 : 1;
    if (count > r_.Size() / unit)
        throw ByteReader::Overrun();
    const auto bytes = r_.Span(stringAt, count * unit);
    const std::string text = wide ? Utf16LeToUtf8(bytes) : Windows1252ToUtf8(bytes);
    std::optional<TRectF> opaque;
    if (options & ETO_OPAQUE)
        opaque = Box(56);
    double advance = 0;
    const std::size_t dxAt = r_.U32(72);
    if (dxAt != 0 && count <= r_.Size() / 4 && r_.Holds(dxAt, count * 4))
        for (std::size_t i = 0; i < count; ++i)
            advance += r_.I32(dxAt + 4 * i);
    d_.Text(Point(36), text, opaque, advance);
}

std::optional<DibPixels> EmfRecordPlayer::Dib(std::size_t infoOffsetAt, std::size_t bitsOffsetAt) const
{
    const ByteReader info = r_.Sub(r_.U32(infoOffsetAt), r_.U32(infoOffsetAt + 4));
    const auto bits = r_.Span(r_.U32(bitsOffsetAt), r_.U32(bitsOffsetAt + 4));
    std::optional<DibFormat> format = ReadRecordDibFormat(info);
    if (!format)
        return std::nullopt;
    if (bits.size() < format->BitsSize())
        throw ByteReader::Overrun();
    return DibPixels::Over(std::move(*format), bits);
}

// Destination corner at 24, source corner and size from 32, the bitmap's
// offsets from 48, colour use at 64, raster operation at 68, destination
// size at 72.
void EmfRecordPlayer::StretchDibits()
{
    if (r_.U32(64) != 0) // colours as palette indexes
        return;
    if (const std::optional<DibPixels> bitmap = Dib(48, 56))
        d_.StretchDib({I(24), I(28), I(72), I(76)}, {I(32), I(36), I(40), I(44)}, *bitmap, true);
}

// Destination at 24, raster operation at 40, source corner at 44, colour
// use at 80, the bitmap's offsets from 84; StretchBlt adds the source size
// at 100. Without a bitmap the blit paints with the brush.
void EmfRecordPlayer::Blit(bool stretch)
{
    const Placement dest{I(24), I(28), I(32), I(36)};
    if (r_.U32(88) == 0) {
        d_.PatBlt(dest, r_.U32(40));
        return;
    }
    if (r_.U32(80) != 0)
        return;
    const std::optional<DibPixels> bitmap = Dib(84, 92);
    if (!bitmap)
        return;
    const Placement src{I(44), I(48), stretch ? I(100) : dest.width, stretch ? I(104) : dest.height};
    d_.StretchDib(dest, src, *bitmap, false);
}

// From the reference device's pixels to the canvas: the frame onto dest
// when the header describes the reference device, else the bounds; nothing
// when neither has an extent. The corners may lie anywhere in the 32-bit
// range, so extents are taken in double.
std::optional<Affine> DeviceToCanvas(const EmfLayout& emf, const TRect& dest, MetafileDevice::Setup& setup)
{
    const double destW = dest.Width(), destH = dest.Height();
    const TRect& frame = emf.frame;
    if (frame.right > frame.left && frame.bottom > frame.top && emf.deviceWidth > 0 && emf.deviceHeight > 0 &&
        emf.deviceWidthMm > 0 && emf.deviceHeightMm > 0) {
        setup.pixelsPerMmX = emf.deviceWidth / emf.deviceWidthMm;
        setup.pixelsPerMmY = emf.deviceHeight / emf.deviceHeightMm;
        const double frameW = double(frame.right) - frame.left + 1, frameH = double(frame.bottom) - frame.top + 1;
        // Device pixels to hundredths of a millimetre, then the frame onto dest.
        const double sx = 100 / setup.pixelsPerMmX * destW / frameW;
        const double sy = 100 / setup.pixelsPerMmY * destH / frameH;
        return Affine{sx, 0, 0, sy, dest.left - frame.left * destW / frameW, dest.top - frame.top * destH / frameH};
    }
    const TRect& bounds = emf.bounds;
    if (bounds.right < bounds.left || bounds.bottom < bounds.top)
        return std::nullopt;
    const double sx = destW / (double(bounds.right) - bounds.left + 1), sy = destH / (double(bounds.bottom) - bounds.top + 1);
    return Affine{sx, 0, 0, sy, dest.left - bounds.left * sx, dest.top - bounds.top * sy};
}

} // namespace

void PlayEmf(TCanvas& canvas, std::span<const std::uint8_t> bytes, const EmfLayout& layout, const TRect& dest)
{
    if (dest.Width() <= 0 || dest.Height() <= 0)
        return;
    MetafileDevice::Setup setup;
    const std::optional<Affine> deviceToCanvas = DeviceToCanvas(layout, dest, setup);
    if (!deviceToCanvas)
        return;
    setup.deviceToCanvas = *deviceToCanvas;
    setup.playRect = {double(dest.left), double(dest.top), double(dest.right), double(dest.bottom)};
    setup.objectCount = layout.objectCount;
    MetafileDevice device(canvas, setup);
    const ByteReader file(bytes);

    try {
        WalkEmfRecords(file, layout.headerSize, [&device](std::uint32_t type, const ByteReader& record) {
            EmfRecordPlayer(device, record).Play(type);
        });
    } catch (const ByteReader::Overrun&) {
        // A record's content reaches past its end: playback ends there.
    } catch (const PlaybackBudgetSpent&) {
    }
}

} // namespace ruvelt
