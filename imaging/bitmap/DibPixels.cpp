#include "imaging/bitmap/DibPixels.h"

#include <bit>
#include <cstdlib>

namespace ruvelt {

namespace {

constexpr std::uint32_t kRgb = 0, kBitFields = 3;

bool DrawnBitCount(int bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

// The channel that mask selects from value, widened or narrowed to 8 bits.
std::uint8_t Channel(std::uint32_t value, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const std::uint32_t field = (value & mask) >> shift;
    if (bits >= 8)
        return static_cast<std::uint8_t>(field >> (bits - 8));
    return static_cast<std::uint8_t>(field * 255 / ((1u << bits) - 1));
}

void ReadPalette(const ByteReader& info, std::size_t offset, std::uint64_t count, std::size_t entryBytes,
                 DibFormat& format)
{
    const std::uint64_t bytes = count * entryBytes;
    if (bytes > info.Size())
        throw ByteReader::Overrun();
    info.Require(offset, static_cast<std::size_t>(bytes));
    // Only the entries an index can reach are kept; the rest are skipped.
    const std::uint64_t reachable = format.bitCount <= 8 ? std::min<std::uint64_t>(count, 1u << format.bitCount) : 0;
    format.palette.reserve(static_cast<std::size_t>(reachable));
    for (std::uint64_t i = 0; i < reachable; ++i) {
        const std::size_t at = offset + static_cast<std::size_t>(i) * entryBytes;
        format.palette.push_back({info.U8(at), info.U8(at + 1), info.U8(at + 2), 255});
    }
    format.headerBytes = offset + static_cast<std::size_t>(bytes);
}

std::optional<DibFormat> ReadCoreFormat(const ByteReader& info)
{
    DibFormat format;
    format.width = info.U16(4);
    format.height = info.U16(6);
    format.bitCount = info.U16(10);
    if (format.width == 0 || format.height == 0 || !DrawnBitCount(format.bitCount) || format.bitCount == 16 ||
        format.bitCount == 32)
        return std::nullopt;
    const std::uint64_t entries = format.bitCount <= 8 ? 1u << format.bitCount : 0;
    ReadPalette(info, 12, entries, 3, format);
    return format;
}

} // namespace

std::optional<DibFormat> ReadDibFormat(const ByteReader& info)
{
    const std::uint32_t headerSize = info.U32(0);
    if (headerSize == 12)
        return ReadCoreFormat(info);
    if (headerSize < 40)
        return std::nullopt;
    info.Require(0, headerSize);

    DibFormat format;
    const std::int32_t width = info.I32(4);
    const std::int32_t height = info.I32(8);
    format.bitCount = info.U16(14);
    format.compression = info.U32(16);
    if (width <= 0 || height == 0 || height == INT32_MIN || !DrawnBitCount(format.bitCount))
        return std::nullopt;
    format.width = width;
    format.height = std::abs(height);
    format.topDown = height < 0;

    std::size_t offset = headerSize;
    if (format.compression == kBitFields) {
        if (format.bitCount != 16 && format.bitCount != 32)
            return std::nullopt;
        const std::size_t at = headerSize >= 52 ? 40 : headerSize;
        format.masks = {info.U32(at), info.U32(at + 4), info.U32(at + 8), headerSize >= 56 ? info.U32(52) : 0};
        if (headerSize < 52)
            offset += 12;
    } else if (format.compression == kRgb) {
        if (format.bitCount == 16)
            format.masks = {0x7C00, 0x03E0, 0x001F, 0};
        else if (format.bitCount == 32)
            format.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    } else {
        return std::nullopt;
    }

    const std::uint32_t used = info.U32(32);
    const std::uint64_t entries = used != 0 ? used : format.bitCount <= 8 ? 1u << format.bitCount : 0;
    ReadPalette(info, offset, entries, 4, format);
    return format;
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
    const std::uint8_t* p = bits_.data() + static_cast<std::size_t>(row) * format_.Stride();
    const auto ux = static_cast<std::size_t>(x);
    auto fromPalette = [&](unsigned index) {
        return index < format_.palette.size() ? format_.palette[index] : Bgra{0, 0, 0, 255};
    };
    switch (format_.bitCount) {
    case 1:
        return fromPalette((p[ux / 8] >> (7 - ux % 8)) & 1);
    case 4:
        return fromPalette((p[ux / 2] >> (ux % 2 ? 0 : 4)) & 0xF);
    case 8:
        return fromPalette(p[ux]);
    case 24:
        return {p[ux * 3], p[ux * 3 + 1], p[ux * 3 + 2], 255};
    default: {
        const std::uint32_t value = format_.bitCount == 16
                                        ? static_cast<std::uint32_t>(p[ux * 2] | p[ux * 2 + 1] << 8)
                                        : static_cast<std::uint32_t>(p[ux * 4]) | p[ux * 4 + 1] << 8 |
                                              p[ux * 4 + 2] << 16 | static_cast<std::uint32_t>(p[ux * 4 + 3]) << 24;
        const auto& m = format_.masks;
        return {Channel(value, m[2]), Channel(value, m[1]), Channel(value, m[0]),
                m[3] != 0 ? Channel(value, m[3]) : std::uint8_t{255}};
    }
    }
}

} // namespace ruvelt
