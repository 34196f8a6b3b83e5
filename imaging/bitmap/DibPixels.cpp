#include "imaging/bitmap/DibPixels.h"

#include "imaging/bitmap/BitmapHeader.h"

#include <algorithm>
#include <cstdlib>

namespace ruvelt {

namespace {

bool DrawnBitCount(int bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

// The whole declared table must lie within info; the entries an index can
// reach are kept, the rest skipped.
void ReadColorTable(const ByteReader& info, std::size_t offset, const TBitmapHeader& header, DibFormat& format)
{
    const std::uint64_t count = DeclaredColorCount(header);
    const std::size_t entryBytes = header.core ? 3 : 4;
    const std::uint64_t bytes = count * entryBytes;
    if (bytes > info.Size())
        throw ByteReader::Overrun();
    info.Require(offset, static_cast<std::size_t>(bytes));
    const std::uint64_t reachable = format.bitCount <= 8 ? std::min<std::uint64_t>(count, 1u << format.bitCount) : 0;
    for (std::size_t i = 0; i < reachable; ++i) {
        const std::size_t at = offset + i * entryBytes;
        format.colorTable[i] = {info.U8(at), info.U8(at + 1), info.U8(at + 2), 0};
    }
    format.headerBytes = offset + static_cast<std::size_t>(bytes);
}

// The masks of a bit-field layout: inside the longer headers, after a 40-byte
// one; the alpha mask only inside the headers long enough to carry it. Without
// bit fields, a 32-bit pixel's fourth byte is its alpha.
void ReadMasks(const ByteReader& info, const TBitmapHeader& header, std::size_t& offset, DibFormat& format)
{
    if (format.compression != BI_BITFIELDS) {
        format.alphaMask = format.bitCount == 32 ? 0xFF000000 : 0;
        return;
    }
    if (header.hasMasks) {
        format.masks = header.masks;
    } else {
        for (std::size_t i = 0; i < 3; ++i)
            format.masks[i] = info.U32(offset + 4 * i);
        offset += 12;
    }
    format.alphaMask = header.infoSize >= InfoWithAlphaMaskSize ? info.U32(InfoWithMasksSize) : 0;
}

} // namespace

std::optional<DibFormat> ReadDibFormat(const ByteReader& info)
{
    const std::uint32_t headerSize = info.U32(0);
    if (headerSize != CoreHeaderSize && headerSize < InfoHeaderSize)
        return std::nullopt;
    info.Require(0, headerSize);
    TBitmapHeader header;
    ReadHeaderFields(info.Sub(0, std::min(headerSize, InfoWithMasksSize)), header);

    DibFormat format;
    format.bitCount = header.bitCount;
    format.compression = header.compression;
    const bool direct = format.bitCount == 16 || format.bitCount == 32;
    if (header.width <= 0 || header.height == 0 || header.height == INT32_MIN || !DrawnBitCount(format.bitCount) ||
        (header.core && direct) || (format.compression != BI_RGB && format.compression != BI_BITFIELDS) ||
        (format.compression == BI_BITFIELDS && !direct))
        return std::nullopt;
    format.width = header.width;
    format.height = std::abs(header.height);
    format.topDown = header.height < 0;

    std::size_t offset = headerSize;
    ReadMasks(info, header, offset, format);
    ReadColorTable(info, offset, header, format);
    return format;
}

DibPixels::DibPixels(DibFormat format, std::span<const std::uint8_t> bits)
    : format_(std::move(format)), bits_(bits),
      converter_(TRowConverter::ForLayout(format_.bitCount, format_.compression, format_.masks, format_.colorTable)),
      alpha_(format_.alphaMask)
{
}

std::optional<DibPixels> DibPixels::Over(DibFormat format, std::span<const std::uint8_t> bits)
{
    if (format.width <= 0 || format.height <= 0 || bits.size() < format.BitsSize())
        return std::nullopt;
    return DibPixels(std::move(format), bits);
}

Bgra DibPixels::Pixel(int x, int y) const
{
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
