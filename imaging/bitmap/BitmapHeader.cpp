#include "imaging/bitmap/BitmapHeader.h"

#include "runtime/Exception.h"
#include "runtime/Stream.h"

#include <algorithm>

namespace ruvelt {

namespace {

constexpr std::uint32_t FileHeaderSize = 14;
// The part of a Windows info header that the reader uses: the 40-byte form
// and the three masks that the longer forms carry in bytes 40 to 51.
constexpr std::uint32_t InfoWithMasksSize = 52;

[[noreturn]] void ThrowReadError()
{
    throw EReadError(std::string(messages::StreamRead));
}

[[noreturn]] void ThrowInvalid()
{
    throw EInvalidGraphic(std::string(messages::InvalidBitmap));
}

std::uint16_t Get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Get32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

// Checks the remaining length first, so that a size taken from the file never
// becomes a read into a buffer that is too small.
void ReadExactly(TStream& stream, std::uint8_t* buffer, std::uint64_t count)
{
    if (stream.Remaining() < count)
        ThrowReadError();
    stream.ReadBuffer(buffer, static_cast<std::size_t>(count));
}

void ReadFileHeader(TStream& stream, TBitmapHeader& header)
{
    std::uint8_t bytes[FileHeaderSize];
    ReadExactly(stream, bytes, sizeof bytes);
    if (bytes[0] != 'B' || bytes[1] != 'M')
        ThrowInvalid();
    header.pixelOffset = Get32(bytes + 10);
}

void ReadCoreHeader(const std::uint8_t* bytes, TBitmapHeader& header)
{
    header.core = true;
    header.width = Get16(bytes + 4);
    header.height = Get16(bytes + 6);
    header.planes = Get16(bytes + 8);
    header.bitCount = Get16(bytes + 10);
}

void ReadInfoHeader(const std::uint8_t* bytes, std::uint32_t size, TBitmapHeader& header)
{
    header.width = static_cast<std::int32_t>(Get32(bytes + 4));
    header.height = static_cast<std::int32_t>(Get32(bytes + 8));
    header.planes = Get16(bytes + 12);
    header.bitCount = Get16(bytes + 14);
    header.compression = Get32(bytes + 16);
    header.imageSize = Get32(bytes + 20);
    header.colorsUsed = Get32(bytes + 32);
    if (size >= InfoWithMasksSize && header.compression == BI_BITFIELDS) {
        for (int i = 0; i < 3; ++i)
            header.masks[i] = Get32(bytes + 40 + 4 * i);
        header.hasMasks = true;
    }
}

// Sizes below 40 other than the core header's are refused before anything
// past the size field is read; a header that the file does not hold in full
// is a read error, and its fields are never looked at.
void ReadInfoHeader(TStream& stream, TBitmapHeader& header)
{
    std::uint8_t bytes[InfoWithMasksSize] = {};
    ReadExactly(stream, bytes, 4);
    const std::uint32_t size = Get32(bytes);
    if (size != CoreHeaderSize && size < InfoHeaderSize)
        ThrowInvalid();
    if (stream.Remaining() < size - 4)
        ThrowReadError();
    const std::uint32_t kept = std::min(size, InfoWithMasksSize);
    ReadExactly(stream, bytes + 4, kept - 4);
    // The rest of a longer header carries nothing the reader uses.
    stream.Seek(stream.Position() + (size - kept));

    header.infoSize = size;
    if (size == CoreHeaderSize)
        ReadCoreHeader(bytes, header);
    else
        ReadInfoHeader(bytes, size, header);
}

void CheckPlanes(const TBitmapHeader& header)
{
    if (header.planes != 1)
        ThrowInvalid();
}

// Only a 40-byte header is followed by its masks; the longer forms hold them.
void ReadMasksAfterHeader(TStream& stream, TBitmapHeader& header)
{
    if (header.infoSize != InfoHeaderSize || header.compression != BI_BITFIELDS ||
        (header.bitCount != 16 && header.bitCount != 32))
        return;
    std::uint8_t bytes[12];
    ReadExactly(stream, bytes, sizeof bytes);
    for (int i = 0; i < 3; ++i)
        header.masks[i] = Get32(bytes + 4 * i);
    header.hasMasks = true;
}

int DefaultColorCount(int bitCount)
{
    switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// A table that claims more than 256 entries is cut to its first 256; the
// pixels are found by their offset, so the rest need not be read.
void ReadColorTable(TStream& stream, TBitmapHeader& header)
{
    const std::uint32_t declared =
        header.colorsUsed != 0 ? header.colorsUsed : static_cast<std::uint32_t>(DefaultColorCount(header.bitCount));
    const int count = static_cast<int>(std::min<std::uint32_t>(declared, 256));
    const std::size_t entrySize = header.core ? 3 : 4;
    std::uint8_t bytes[256 * 4];
    ReadExactly(stream, bytes, entrySize * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* entry = bytes + entrySize * static_cast<std::size_t>(i);
        header.colorTable[static_cast<std::size_t>(i)] = {entry[0], entry[1], entry[2],
                                                        header.core ? std::uint8_t{0} : entry[3]};
    }
    header.colorCount = count;
}

} // namespace

TBitmapHeader ReadBitmapHeader(TStream& stream)
{
    const std::uint64_t start = stream.Position();
    TBitmapHeader header;
    ReadFileHeader(stream, header);
    ReadInfoHeader(stream, header);
    CheckPlanes(header);
    ReadMasksAfterHeader(stream, header);
    header.headersEnd = stream.Position() - start;
    ReadColorTable(stream, header);
    return header;
}

} // namespace ruvelt
