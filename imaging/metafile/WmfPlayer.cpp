/*
 * Plays a Windows metafile's records onto a canvas through a MetafileDevice, which holds the
 * device-context state, object table and coordinate mapping. PlayWmf maps the placeable header's
 * bounds onto the destination rectangle, then walks the records and builds a short-lived
 * WmfRecordPlayer for each one to decode its parameter words and call the matching device
 * operation. A record whose content runs past its end throws ByteReader::Overrun, and a spent
 * playback budget throws PlaybackBudgetSpent; either one ends playback quietly with what has been
 * drawn so far kept. Functions not listed in Play are skipped.
 */
#include "imaging/metafile/WmfPlayer.h"

#include "imaging/bytes/ByteReader.h"
#include "imaging/metafile/MetafileDevice.h"
#include "imaging/metafile/MetafileRecords.h"
#include "imaging/metafile/TextEncoding.h"

#include <algorithm>

namespace ruvelt {

namespace {

// ExtTextOut option bits; either one means a rectangle follows the options word.
enum : std::uint16_t { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };
constexpr std::size_t kParams = 6; // the record's size and function come first
// The largest face name CreateFont reads.
constexpr std::size_t kFaceBytes = 32;

// One of these is built for each record; it holds references to the device and the record, so it
// must not outlive either.
class WmfRecordPlayer {
public:
    WmfRecordPlayer(MetafileDevice& device, const ByteReader& record) : d_(device), r_(record) {}

    void Play(std::uint16_t function);

private:
    // Parameter i, counted in 16-bit words after the function.
    double P(std::size_t i) const { return r_.I16(kParams + 2 * i); }
    // The same word as P, read unsigned, for counts, styles and object indexes.
    std::uint16_t U(std::size_t i) const { return r_.U16(kParams + 2 * i); }
    // GDI's records list a call's arguments last first: the box of a shape
    // is bottom, right, top, left from word i on.
    TRectF Box(std::size_t i) const { return {P(i + 3), P(i + 2), P(i + 1), P(i)}; }
    // A point stored as y, then x.
    TPointF YX(std::size_t i) const { return {P(i + 1), P(i)}; }

    void CreateFont();
    void TextOut();
    void ExtTextOut();
    void Bitmap(std::uint16_t function);

    MetafileDevice& d_;
    const ByteReader& r_;
};

void WmfRecordPlayer::Play(std::uint16_t function)
{
    DcState& s = d_.State();
    switch (function) {
    case META_SETMAPMODE:
        // Every mode other than isotropic is set as anisotropic.
        d_.SetMapMode(U(0) == MM_ISOTROPIC ? MM_ISOTROPIC : MM_ANISOTROPIC);
        break;
    case META_SETWINDOWORG: d_.SetWindowOrg(YX(0)); break;
    case META_SETWINDOWEXT: d_.SetWindowExt(YX(0)); break;
    case META_OFFSETWINDOWORG: {
        const TPointF by = YX(0);
        // The offset is added to the origin currently held in the state.
        d_.SetWindowOrg({s.windowOrg.x + by.x, s.windowOrg.y + by.y});
        break;
    }
    case META_SCALEWINDOWEXT:
        // x scales by P(3)/P(2) and y by P(1)/P(0), and the zero test keeps both divisors
        // non-zero; e.g. an extent of 100 with 3 over 2 becomes 150.
        if (P(0) != 0 && P(2) != 0)
            d_.SetWindowExt({s.windowExt.x * P(3) / P(2), s.windowExt.y * P(1) / P(0)});
        break;
    // Mode 2 is winding; any other value is alternate.
    case META_SETPOLYFILLMODE: s.fillRule = U(0) == 2 ? FillRule::Winding : FillRule::Alternate; break;
    // Mode 2 paints the background behind text; any other value leaves it transparent.
    case META_SETBKMODE: s.opaqueBackground = U(0) == 2; break;
    case META_SETBKCOLOR: s.backColor = ReadColorRef(r_, kParams); break;
    case META_SETTEXTCOLOR: s.textColor = ReadColorRef(r_, kParams); break;
    case META_SETTEXTALIGN: s.textAlign = U(0); break;
    case META_SAVEDC: d_.SaveDC(); break;
    // Read signed, so a negative value reaches RestoreDC unchanged.
    case META_RESTOREDC: d_.RestoreDC(static_cast<int>(P(0))); break;

    case META_CREATEPENINDIRECT:
        // Width is made non-negative; the colour follows the style word, the width word and one
        // more word.
        d_.CreateObject(PenOf(U(0), std::abs(P(1)), ReadColorRef(r_, kParams + 6)));
        break;
    case META_CREATEBRUSHINDIRECT:
        d_.CreateObject(BrushOf(U(0), ReadColorRef(r_, kParams + 2), U(3)));
        break;
    case META_CREATEFONTINDIRECT: CreateFont(); break;
    // The packed bitmap starts after two words of parameters.
    case META_DIBCREATEPATTERNBRUSH: d_.CreateObject(PatternBrushOf(ReadPackedDib(r_, kParams + 4))); break;
    // No bitmap is read here, so PatternBrushOf gives its grey brush.
    case META_CREATEPATTERNBRUSH: d_.CreateObject(PatternBrushOf(std::nullopt)); break;
    case META_CREATEPALETTE:
    // These are still created, with an OtherObject in place of their content.
    case META_CREATEREGION: d_.CreateObject(OtherObject{}); break;
    case META_SELECTOBJECT: d_.SelectObject(U(0)); break;
    case META_DELETEOBJECT: d_.DeleteObject(U(0)); break;

    case META_MOVETO: d_.MoveTo(YX(0)); break;
    case META_LINETO: d_.LineTo(YX(0)); break;
    case META_POLYLINE: d_.Polyline(ReadPoints16(r_, kParams + 2, U(0))); break;
    case META_POLYGON: d_.Polygon(ReadPoints16(r_, kParams + 2, U(0))); break;
    case META_POLYPOLYGON: {
        // Counts are 16-bit and each point takes 4 bytes; the points follow the polygon count word
        // and the count array.
        const std::vector<std::uint32_t> counts = ReadCounts(r_, kParams + 2, U(0), 2, 4);
        d_.PolyPolygon(ReadPoints16(r_, kParams + 2 + counts.size() * 2, static_cast<std::size_t>(Total(counts))),
                       counts);
        break;
    }
    case META_RECTANGLE: d_.Rectangle(Box(0)); break;
    // The corner width is word 1 and the height word 0; the box starts at word 2.
    case META_ROUNDRECT: d_.RoundRect(Box(2), P(1), P(0)); break;
    case META_ELLIPSE: d_.Ellipse(Box(0)); break;
    // The box is words 4 to 7, the start point words 2 and 3, and the end point words 0 and 1.
    case META_ARC: d_.Arc(Box(4), YX(2), YX(0), ArcKind::Arc); break;
    case META_PIE: d_.Arc(Box(4), YX(2), YX(0), ArcKind::Pie); break;
    case META_CHORD: d_.Arc(Box(4), YX(2), YX(0), ArcKind::Chord); break;

    case META_TEXTOUT: TextOut(); break;
    case META_EXTTEXTOUT: ExtTextOut(); break;
    case META_PATBLT:
        // The raster operation takes words 0 and 1; the area comes from words 2 to 5, last first.
        d_.PatBlt({P(5), P(4), P(3), P(2)}, r_.U32(kParams));
        break;
    case META_DIBBITBLT:
    case META_DIBSTRETCHBLT:
    case META_STRETCHDIB: Bitmap(function); break;
    default: break;
    }
}

void WmfRecordPlayer::CreateFont()
{
    LogFont font;
    // Height, escapement and weight are signed words; the italic, underline and strike-out flags
    // are single bytes after the first five words.
    font.height = static_cast<int>(P(0));
    font.escapement = static_cast<int>(P(2));
    font.weight = static_cast<int>(P(4));
    font.italic = r_.U8(kParams + 10) != 0;
    font.underline = r_.U8(kParams + 11) != 0;
    font.strikeOut = r_.U8(kParams + 12) != 0;
    const std::size_t faceAt = kParams + 18;
    // A record that ends before the face leaves it empty, and a face cut short by the record's end
    // is read as far as it goes.
    if (faceAt < r_.Size())
        font.face = Windows1252ToUtf8(r_.Span(faceAt, std::min(kFaceBytes, r_.Size() - faceAt)));
    d_.CreateObject(std::move(font));
}

void WmfRecordPlayer::TextOut()
{
    const std::size_t count = U(0);
    const std::size_t stringAt = kParams + 2;
    // The string is padded to an even length; e.g. a count of 5 puts the y coordinate at 8 + 6 =
    // 14 and the x at 16.
    const std::size_t after = stringAt + (count + 1) / 2 * 2;
    const std::string text = Windows1252ToUtf8(r_.Span(stringAt, count));
    const TPointF origin{double(r_.I16(after + 2)), double(r_.I16(after))};
    d_.Text(origin, text, std::nullopt, 0);
}

void WmfRecordPlayer::ExtTextOut()
{
    const TPointF origin = YX(0);
    const std::size_t count = U(2);
    const std::uint16_t options = U(3);
    std::size_t at = kParams + 8;
    std::optional<TRectF> opaque;
    // Either flag brings the rectangle, but only opaque uses it to fill behind the text.
    if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
        const TRectF rect{P(4), P(5), P(6), P(7)};
        if (options & ETO_OPAQUE)
            opaque = rect;
        at += 8;
    }
    const std::string text = Windows1252ToUtf8(r_.Span(at, count));
    // Skips the string and its padding byte to reach the optional advance array.
    at += (count + 1) / 2 * 2;
    double advance = 0;
    // The advances are summed only when the whole array is present; otherwise the advance stays 0.
    if (r_.Holds(at, count * 2))
        for (std::size_t i = 0; i < count; ++i)
            advance += r_.I16(at + 2 * i);
    d_.Text(origin, text, opaque, advance);
}

// The three bitmap records differ in which source and destination sizes
// they carry, and the two blits have a form without a bitmap.
void WmfRecordPlayer::Bitmap(std::uint16_t function)
{
    // Every one of the three records starts with a 32-bit raster operation.
    const std::uint32_t rop = r_.U32(kParams);
    Placement dest, src;
    std::size_t dibAt = 0;
    bool fromBottom = false;
    if (function == META_STRETCHDIB) {
        if (U(2) != 0) // colours as palette indexes: no palette to take them from
            return;
        // Source words 3 to 6 and destination words 7 to 10, each read last first.
        src = {P(6), P(5), P(4), P(3)};
        dest = {P(10), P(9), P(8), P(7)};
        dibAt = kParams + 22;
        fromBottom = true;
    } else if (function == META_DIBSTRETCHBLT) {
        // A record that ends where its bitmap would start carries no bitmap, so it is played as a
        // pattern fill with the same raster operation.
        if (r_.Size() <= kParams + 22) {
            d_.PatBlt({P(10), P(9), P(8), P(7)}, rop);
            return;
        }
        src = {P(5), P(4), P(3), P(2)};
        dest = {P(9), P(8), P(7), P(6)};
        dibAt = kParams + 20;
    } else {
        if (r_.Size() <= kParams + 18) {
            d_.PatBlt({P(8), P(7), P(6), P(5)}, rop);
            return;
        }
        dest = {P(7), P(6), P(5), P(4)};
        // This record carries no source size, so the source takes the destination's width and
        // height.
        src = {P(3), P(2), dest.width, dest.height};
        dibAt = kParams + 16;
    }
    // A bitmap with a layout that is not drawn gives nullopt, and the record draws nothing.
    if (const std::optional<DibPixels> bitmap = ReadPackedDib(r_, dibAt))
        d_.StretchDib(dest, src, *bitmap, fromBottom);
}

} // namespace

void PlayWmf(TCanvas& canvas, std::span<const std::uint8_t> bytes, const WmfLayout& layout, const TRect& dest)
{
    // An empty or inverted destination draws nothing.
    if (dest.Width() <= 0 || dest.Height() <= 0)
        return;
    const ByteReader file(bytes);
    MetafileDevice::Setup setup;
    setup.playRect = {double(dest.left), double(dest.top), double(dest.right), double(dest.bottom)};
    setup.objectCount = layout.objectCount;
    MetafileDevice device(canvas, setup);

    const TRect& b = layout.bounds;
    // The window is the header's bounds and the viewport is the destination; e.g. bounds 1000 wide
    // onto a destination 200 wide scale x by 0.2.
    device.SetMapMode(MM_ANISOTROPIC);
    device.SetWindowOrg({double(b.left), double(b.top)});
    // A zero-width or zero-height bounds becomes 1, so neither window extent is zero.
    device.SetWindowExt({double(b.Width() != 0 ? b.Width() : 1), double(b.Height() != 0 ? b.Height() : 1)});
    device.SetViewportOrg({double(dest.left), double(dest.top)});
    device.SetViewportExt({double(dest.Width()), double(dest.Height())});

    try {
        // The walk's result is not checked: a record cut off by the file's end simply ends
        // playback, as the load check has already reported.
        WalkWmfRecords(file, layout.recordsOffset, [&device](std::uint16_t function, const ByteReader& record) {
            WmfRecordPlayer(device, record).Play(function);
        });
    } catch (const ByteReader::Overrun&) {
        // A record's content reaches past its end: playback ends there.
    } catch (const PlaybackBudgetSpent&) {
    }
}

} // namespace ruvelt
