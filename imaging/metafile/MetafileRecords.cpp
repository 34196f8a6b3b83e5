/*
 * Turns the raw fields of point, count, colour, pen, brush and bitmap records into canvas values
 * for both players. The point and count readers divide the record's size by the item size before
 * they allocate, so an oversized count fails with ByteReader::Overrun instead of a huge vector.
 * The style functions map GDI's numeric styles onto the canvas enums, with a fallback for values
 * they do not know. The bitmap helpers turn the bitmap reader's refusals into either nullopt,
 * which skips the record, or Overrun, which ends playback.
 */
#include "imaging/metafile/MetafileRecords.h"

#include "imaging/bitmap/DibHeader.h"

#include <algorithm>

namespace ruvelt {

namespace {

// The brush style values that BrushOf recognises; any other style is drawn grey.
enum : std::uint32_t { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2 };

std::vector<TPointF> ReadPoints(const ByteReader& record, std::size_t at, std::size_t count, std::size_t size)
{
    // Dividing instead of multiplying keeps count * 2 * size from overflowing; e.g. a 20-byte
    // record can hold at most 5 points of two 16-bit values (20 / 4).
    if (count > record.Size() / (2 * size))
        throw ByteReader::Overrun();
    // This range starts at `at`, so it also catches points that begin past the start and run off
    // the end.
    record.Require(at, count * 2 * size);
    std::vector<TPointF> points(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t p = at + i * 2 * size;
        // size is 2 or 4 here, from the two public wrappers; each point is x first, then y.
        points[i] = size == 2 ? TPointF{double(record.I16(p)), double(record.I16(p + 2))}
                              : TPointF{double(record.I32(p)), double(record.I32(p + 4))};
    }
    return points;
}

} // namespace

std::vector<TPointF> ReadPoints16(const ByteReader& record, std::size_t at, std::size_t count)
{
    return ReadPoints(record, at, count, 2);
}

std::vector<TPointF> ReadPoints32(const ByteReader& record, std::size_t at, std::size_t count)
{
    return ReadPoints(record, at, count, 4);
}

std::vector<std::uint32_t> ReadCounts(const ByteReader& record, std::size_t at, std::size_t count,
                                      std::size_t countBytes, std::size_t pointBytes)
{
    // The same divide-first guard as ReadPoints, applied to the count array itself.
    if (count > record.Size() / countBytes)
        throw ByteReader::Overrun();
    record.Require(at, count * countBytes);
    std::vector<std::uint32_t> counts(count);
    for (std::size_t i = 0; i < count; ++i)
        counts[i] = countBytes == 2 ? record.U16(at + i * 2) : record.U32(at + i * 4);
    // Total sums in 64 bits, so many large counts cannot wrap; e.g. counts 4, 4, 4 in a 40-byte
    // record with 4-byte points ask for 12 > 10 and fail.
    if (Total(counts) > record.Size() / pointBytes)
        throw ByteReader::Overrun();
    return counts;
}

std::uint64_t Total(const std::vector<std::uint32_t>& counts)
{
    std::uint64_t total = 0;
    for (const std::uint32_t c : counts)
        total += c;
    return total;
}

TColor ReadColorRef(const ByteReader& record, std::size_t at)
{
    // Bytes are red, green, blue in that order; the fourth byte of the COLORREF is not read.
    return {record.U8(at), record.U8(at + 1), record.U8(at + 2)};
}

TPenStyle PenStyleOf(std::uint32_t style)
{
    // Only the low four bits choose the line style; PenOf reads the cap and join bits above them.
    switch (style & 0xF) {
    case 1: return TPenStyle::Dash;
    case 2: case 8: return TPenStyle::Dot; // 8: every other pixel
    case 3: return TPenStyle::DashDot;
    case 4: return TPenStyle::DashDotDot;
    case 5: return TPenStyle::Null;
    default: return TPenStyle::Solid;      // 6 inside frame; 7 user style, which its record gives
    }
}

LogPen PenOf(std::uint32_t style, double width, TColor color)
{
    enum : std::uint32_t { PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000 };
    // The cap is in bits 8 to 11 and the join in bits 12 to 15; zero or any other value not listed
    // gives Round.
    const std::uint32_t cap = style & 0xF00, join = style & 0xF000;
    return {PenStyleOf(style), width, color,
            cap == PS_ENDCAP_FLAT ? LineCap::Flat : cap == PS_ENDCAP_SQUARE ? LineCap::Square : LineCap::Round,
            join == PS_JOIN_MITER ? LineJoin::Miter : join == PS_JOIN_BEVEL ? LineJoin::Bevel : LineJoin::Round};
}

LogBrush BrushOf(std::uint32_t style, TColor color, std::uint32_t hatch)
{
    // Indexed by the hatch value 0 to 5; any larger value falls back to a solid brush.
    static constexpr TBrushStyle kHatches[] = {TBrushStyle::Horizontal, TBrushStyle::Vertical, TBrushStyle::FDiagonal,
                                               TBrushStyle::BDiagonal,  TBrushStyle::Cross,    TBrushStyle::DiagCross};
    switch (style) {
    case BS_SOLID: return {false, TBrushStyle::Solid, color};
    case BS_NULL: return {true, TBrushStyle::Clear, color};
    case BS_HATCHED: return {false, hatch < 6 ? kHatches[hatch] : TBrushStyle::Solid, color};
    // Brush styles other than the three listed draw in mid grey.
    default: return {false, TBrushStyle::Solid, {128, 128, 128}};
    }
}

LogBrush PatternBrushOf(const std::optional<DibPixels>& pattern)
{
    if (!pattern)
        return {false, TBrushStyle::Solid, {128, 128, 128}};
    // Only the top-left corner, up to 8 by 8 pixels, is averaged; e.g. a 2x2 pattern of two black
    // and two white pixels gives 510 / 4 = 127 per channel.
    const int w = std::min(pattern->Width(), 8), h = std::min(pattern->Height(), 8);
    unsigned r = 0, g = 0, b = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Bgra p = pattern->Pixel(x, y);
            r += p.r;
            g += p.g;
            b += p.b;
        }
    const unsigned n = static_cast<unsigned>(w * h);
    return {false, TBrushStyle::Solid,
            {static_cast<std::uint8_t>(r / n), static_cast<std::uint8_t>(g / n), static_cast<std::uint8_t>(b / n)}};
}

std::optional<DibFormat> ReadRecordDibFormat(const ByteReader& info)
{
    try {
        return ReadDibFormat(info);
    } catch (const DibRefused& refused) {
        // Only a header that ends early becomes Overrun; every other refusal skips the record.
        if (refused.kind == DibRefused::Kind::EndsEarly)
            throw ByteReader::Overrun();
        return std::nullopt;
    }
}

std::optional<DibPixels> ReadPackedDib(const ByteReader& record, std::size_t at)
{
    // The min keeps the length from wrapping below zero when `at` lies beyond the record's end.
    const ByteReader info = record.Sub(at, record.Size() - std::min(at, record.Size()));
    std::optional<DibFormat> format = ReadRecordDibFormat(info);
    if (!format)
        return std::nullopt;
    // The pixel bits follow the header bytes that the format counts.
    const auto bits = info.Bytes().subspan(format->headerBytes);
    // Bits shorter than the format needs are treated as a record reaching past its end.
    if (bits.size() < format->BitsSize())
        throw ByteReader::Overrun();
    return DibPixels::Over(std::move(*format), bits);
}

} // namespace ruvelt
