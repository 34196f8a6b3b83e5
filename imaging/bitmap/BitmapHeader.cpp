#include "imaging/bitmap/BitmapHeader.h"

#include "runtime/Exception.h"
#include "runtime/Stream.h"

#include <algorithm>

namespace ruvelt {

namespace {

constexpr std::uint32_t FileHeaderSize = 14;

[[noreturn]] void ThrowReadError()
{
    throw EReadError(std::string(messages::StreamRead));
}

[[noreturn]] void ThrowInvalid()
{
    throw EInvalidGraphic(std::string(messages::InvalidBitmap));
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
    header.pixelOffset = ByteReader(bytes).U32(10);
}

// Sizes below 40 other than the core header's are refused before anything
// past the size field is read; a header that the file does not hold in full
// is a read error, and its fields are never looked at.
void ReadInfoHeader(TStream& stream, TBitmapHeader& header)
{
    std::uint8_t bytes[V5HeaderSize] = {};
    ReadExactly(stream, bytes, 4);
    const std::uint32_t size = ByteReader(bytes).U32(0);
    if (size != CoreHeaderSize && size < InfoHeaderSize)
        ThrowInvalid();
    if (stream.Remaining() < size - 4)
        ThrowReadError();
    const std::uint32_t kept = std::min(size, V5HeaderSize);
    ReadExactly(stream, bytes + 4, kept - 4);
    // The rest of a longer header carries nothing the reader uses.
    stream.Seek(stream.Position() + (size - kept));

    ReadHeaderFields(ByteReader({bytes, kept}), header);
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
    const ByteReader masks(bytes);
    for (std::size_t i = 0; i < 3; ++i)
        header.masks[i] = masks.U32(4 * i);
    header.hasMasks = true;
}

// A table that claims more than 256 entries is cut to its first 256; the
// pixels are found by their offset, so the rest need not be read.
void ReadColorTable(TStream& stream, TBitmapHeader& header)
{
    const int count = static_cast<int>(std::min<std::uint32_t>(DeclaredColorCount(header), 256));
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

// The profile of a version 5 header, wherever it lies (usually after the
// pixels), read aside and the stream put back. A profile that reaches past
// the end of the file is noted and left out: nothing the picture needs is
// missing.
void ReadColorProfile(TStream& stream, std::uint64_t infoStart, TBitmapHeader& header)
{
    const std::uint32_t type = header.colorSpaceType;
    if (header.infoSize < V5HeaderSize || (type != PROFILE_EMBEDDED && type != PROFILE_LINKED))
        return;
    const std::uint64_t at = infoStart + header.profileOffset;
    if (at > stream.Size() || header.profileSize > stream.Size() - at) {
        header.profile.kind = DibProfile::Kind::Outside;
        return;
    }
    const std::uint64_t resume = stream.Position();
    std::vector<std::uint8_t> bytes(header.profileSize);
    stream.Seek(at);
    stream.ReadBuffer(bytes.data(), bytes.size());
    stream.Seek(resume);
    if (type == PROFILE_EMBEDDED) {
        header.profile.kind = DibProfile::Kind::Embedded;
        header.profile.data = std::move(bytes);
    } else {
        header.profile.kind = DibProfile::Kind::Linked;
        header.profile.linkedName.assign(bytes.begin(), std::find(bytes.begin(), bytes.end(), std::uint8_t{0}));
    }
}

} // namespace

void ReadHeaderFields(const ByteReader& bytes, TBitmapHeader& header)
{
    header.infoSize = bytes.U32(0);
    if (header.infoSize == CoreHeaderSize) {
        header.core = true;
        header.width = bytes.U16(4);
        header.height = bytes.U16(6);
        header.planes = bytes.U16(8);
        header.bitCount = bytes.U16(10);
        return;
    }
    header.width = bytes.I32(4);
    header.height = bytes.I32(8);
    header.planes = bytes.U16(12);
    header.bitCount = bytes.U16(14);
    header.compression = bytes.U32(16);
    header.imageSize = bytes.U32(20);
    header.xPelsPerMeter = bytes.I32(24);
    header.yPelsPerMeter = bytes.I32(28);
    header.colorsUsed = bytes.U32(32);
    if (header.infoSize >= V4HeaderSize && bytes.Holds(0, V4HeaderSize)) {
        header.hasColorSpace = true;
        header.colorSpaceType = bytes.U32(56);
    }
    if (header.infoSize >= V5HeaderSize && bytes.Holds(0, V5HeaderSize)) {
        header.profileOffset = bytes.U32(112);
        header.profileSize = bytes.U32(116);
    }
    if (header.infoSize >= InfoWithMasksSize && header.compression == BI_BITFIELDS) {
        for (std::size_t i = 0; i < 3; ++i)
            header.masks[i] = bytes.U32(40 + 4 * i);
        header.hasMasks = true;
    }
}

std::uint32_t DeclaredColorCount(const TBitmapHeader& header)
{
    if (header.colorsUsed != 0)
        return header.colorsUsed;
    return header.bitCount == 1 || header.bitCount == 4 || header.bitCount == 8 ? 1u << header.bitCount : 0;
}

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
    ReadColorProfile(stream, start + FileHeaderSize, header);
    return header;
}

} // namespace ruvelt
