#pragma once

#include "imaging/bitmap/DibPixels.h"
#include "imaging/bytes/ByteReader.h"
#include "imaging/canvas/Canvas.h"
#include "imaging/metafile/DeviceContextState.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ruvelt {

// Reading helpers both players share. Each checks the record's size before
// it takes memory for what a count announces, so a count cannot reach past
// the record (ByteReader::Overrun ends playback there).

// count points of two 16-bit (or 32-bit) coordinates, x first, from at.
std::vector<TPointF> ReadPoints16(const ByteReader& record, std::size_t at, std::size_t count);
std::vector<TPointF> ReadPoints32(const ByteReader& record, std::size_t at, std::size_t count);
// count 16-bit (or 32-bit) counts from at; fails when together they ask
// for more points than the record has room for at pointBytes each.
std::vector<std::uint32_t> ReadCounts(const ByteReader& record, std::size_t at, std::size_t count,
                                      std::size_t countBytes, std::size_t pointBytes);
std::uint64_t Total(const std::vector<std::uint32_t>& counts);

// A COLORREF: red in the low byte.
TColor ReadColorRef(const ByteReader& record, std::size_t at);

// GDI's styles as the canvas names them. A pen's style also holds its end
// caps and joins; both formats' pen records share that word.
TPenStyle PenStyleOf(std::uint32_t style);
LogPen PenOf(std::uint32_t style, double width, TColor color);
LogBrush BrushOf(std::uint32_t style, TColor color, std::uint32_t hatch);
// A pattern brush drawn as one colour: the average of the pattern's first
// eight rows and columns, grey when the pattern is not one that is read.
LogBrush PatternBrushOf(const std::optional<DibPixels>& pattern);

// The header of a bitmap a record embeds, by the bitmap reader's rules for
// embedded bitmaps: nothing for a layout that is not drawn, which skips the
// record; Overrun when info ends within the header, masks or colour table,
// which ends the playback as any record that reaches past its end.
std::optional<DibFormat> ReadRecordDibFormat(const ByteReader& info);

// A packed bitmap: the header, colour table and bits one after the other,
// from at to the end of the record. Nothing for a layout that is not drawn;
// Overrun when the record is too short for it.
std::optional<DibPixels> ReadPackedDib(const ByteReader& record, std::size_t at);

} // namespace ruvelt
