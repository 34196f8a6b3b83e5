/*
 * Reads an embedded bitmap's header into a DibFormat, then reads its pixels one at a time where
 * they lie. Over refuses bytes too short for the rows, so Pixel can index them without further
 * checks through the format's RowConverter.
 */
#include "imaging/bitmap/DibPixels.h"

#include "imaging/bitmap/DibHeader.h"

#include <cstdlib>

namespace ruvelt {

DibFormat ReadDibFormat(const ByteReader& info)
{
    const DibHeader header = ReadDibHeader(DibBytes(info.Bytes()), DibSource::Embedded);
    DibFormat format;
    format.width = header.width;
    format.height = std::abs(header.height);
    format.topDown = header.height < 0;
    format.bitCount = header.bitCount;
    format.compression = header.compression;
    format.masks = header.masks;
    format.alphaMask = header.alphaMask;
    format.colorTable = header.colorTable;
    // An embedded bitmap's pixels follow its whole declared table, so they start here.
    format.headerBytes = static_cast<std::size_t>(header.tableEnd);
    return format;
}

DibPixels::DibPixels(DibFormat format, std::span<const std::uint8_t> bits)
    : format_(std::move(format)), bits_(bits),
      converter_(RowConverter::ForLayout(format_.bitCount, format_.compression, format_.masks, format_.colorTable)),
      alpha_(format_.alphaMask)
{
}

std::optional<DibPixels> DibPixels::Over(DibFormat format, std::span<const std::uint8_t> bits)
{
    // Width 3 at 24 bits gives a stride of 12, so a height of 2 needs 24 bytes.
    if (format.width <= 0 || format.height <= 0 || bits.size() < format.BitsSize())
        return std::nullopt;
    return DibPixels(std::move(format), bits);
}

Bgra DibPixels::Pixel(int x, int y) const
{
    // Rows are stored bottom-up unless topDown is set: with height 4, y 0 reads stored row 3.
    const int row = format_.topDown ? y : format_.height - 1 - y;
    const std::size_t rowStart = static_cast<std::size_t>(row) * format_.Stride();
    std::uint8_t bgra[4];
    converter_.SampleRow(bits_.data() + rowStart, &x, 1, bgra);
    Bgra pixel{bgra[0], bgra[1], bgra[2], 255};
    if (format_.alphaMask != 0) // 32 bits a pixel
        pixel.a = alpha_(ByteReader(bits_).U32(rowStart + 4 * static_cast<std::size_t>(x)));
    return pixel;
}

} // namespace ruvelt
