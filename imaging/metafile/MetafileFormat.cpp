/*
 * Recognises which kind of metafile a buffer holds and reads the header fields that playback needs
 * into a MetafileLayout. ReadMetafileLayout tests for an enhanced header first and a placeable
 * Windows header second, then hands the bytes to ReadEmf or ReadWmf. Each reader takes its fields
 * at fixed offsets and then runs the shared record walk with a visitor that does nothing, so a
 * file whose records leave the file is refused at load rather than during playback. A
 * ByteReader::Overrun while a header is read becomes the same InvalidMetafile failure as the
 * explicit checks.
 */
#include "imaging/metafile/MetafileFormat.h"

#include "runtime/Exception.h"

#include <algorithm>

namespace ruvelt {

namespace {

// IsEnhanced needs strictly more bytes than this before it reads the type and signature words.
constexpr std::size_t kEmfMinimumFile = 100;
// The fixed part every enhanced header has, up to and including the millimetre device size at
// offset 84.
constexpr std::size_t kEmfHeaderSize = 88;
// A header this long also has the pixel-format size and offset words at 88 and 92.
constexpr std::size_t kEmfHeaderWithPixelFormat = 100;
// A header this long also has the device size in micrometres at 100 and 104.
constexpr std::size_t kEmfHeaderWithMicrometres = 108;
constexpr std::uint32_t kEmfSignature = 0x464D4520; // " EMF"
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
// The placeable header that comes before the Windows metafile header; its last word, at offset 20,
// is the checksum.
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kWmfHeaderSize = 18;

bool IsEnhanced(const ByteReader& file)
{
    // The size test comes first, so the reads at 0 and 40 stay within the file when it is short.
    return file.Size() > kEmfMinimumFile && file.U32(0) == EMR_HEADER && file.U32(40) == kEmfSignature;
}

bool IsPlaceable(const ByteReader& file)
{
    if (file.Size() < kPlaceableSize || file.U32(0) != kPlaceableKey)
        return false;
    // XOR of the first ten 16-bit words, offsets 0 to 18, must equal the word at 20.
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 10; ++i)
        sum ^= file.U16(2 * i);
    return sum == file.U16(20);
}

TRect ReadRect32(const ByteReader& r, std::size_t at)
{
    // Four consecutive signed 32-bit values, taken as left, top, right, bottom.
    return {r.I32(at), r.I32(at + 4), r.I32(at + 8), r.I32(at + 12)};
}

// Where the header's own fields end. The header record also holds the
// description and the pixel format that its fields point at, so its size
// alone does not say which optional fields it has: a writer may put the
// description straight after the 88 bytes every header has. Optional fields
// count only up to the first of those that lies after the fixed part.
std::size_t EmfHeaderFieldsEnd(const ByteReader& file, std::size_t headerSize)
{
    // Example: headerSize 108 with a 10-character description at offset 88 gives an end of 88, so
    // neither optional field is read; with the description at 108, the end stays 108.
    std::size_t end = headerSize;
    const auto before = [&end](std::uint32_t count, std::uint32_t offset) {
        // An empty field, or one that points into the fixed 88 bytes, says nothing about where the
        // optional fields stop, so it is ignored.
        if (count > 0 && offset >= kEmfHeaderSize)
            end = std::min<std::size_t>(end, offset);
    };
    before(file.U32(60), file.U32(64)); // description: characters, offset
    // The pixel-format words themselves lie at 88 to 95, so they are read only when the optional
    // area still covers them.
    if (end >= kEmfHeaderWithPixelFormat)
        before(file.U32(88), file.U32(92)); // pixel format: size, offset
    return end;
}

EmfLayout ReadEmf(const ByteReader& file)
{
    EmfLayout emf;
    emf.headerSize = file.U32(4);
    if (emf.headerSize < kEmfHeaderSize || !file.Holds(0, emf.headerSize))
        Raise(Failure::InvalidMetafile, "enhanced metafile header of " + std::to_string(emf.headerSize) + " bytes");
    emf.bounds = ReadRect32(file, 8);
    emf.frame = ReadRect32(file, 24);
    emf.objectCount = file.U16(56);
    emf.deviceWidth = file.I32(72);
    emf.deviceHeight = file.I32(76);
    emf.deviceWidthMm = file.I32(80);
    emf.deviceHeightMm = file.I32(84);
    // The micrometre sizes replace the millimetre ones only when the fields exist and both are
    // positive; e.g. 320000 gives 320.0 mm.
    if (EmfHeaderFieldsEnd(file, emf.headerSize) >= kEmfHeaderWithMicrometres && file.I32(100) > 0 &&
        file.I32(104) > 0) {
        emf.deviceWidthMm = file.I32(100) / 1000.0;
        emf.deviceHeightMm = file.I32(104) / 1000.0;
    }

    // A visitor that does nothing: this walk runs only to check each record's bounds.
    if (!WalkEmfRecords(file, emf.headerSize, [](std::uint32_t, const ByteReader&) {}))
        Raise(Failure::InvalidMetafile, "a record reaches past the end of the file");
    return emf;
}

WmfLayout ReadWmf(const ByteReader& file)
{
    WmfLayout wmf;
    // These offsets lie in the first 22 bytes, which IsPlaceable has already checked are present.
    wmf.bounds = {file.I16(6), file.I16(8), file.I16(10), file.I16(12)};
    wmf.unitsPerInch = file.U16(14);
    if (!file.Holds(kPlaceableSize, kWmfHeaderSize))
        Raise(Failure::InvalidMetafile, "the Windows metafile header is cut short");
    const std::uint16_t type = file.U16(kPlaceableSize);
    // The header size is counted in 16-bit words.
    const std::size_t headerWords = file.U16(kPlaceableSize + 2);
    if (type != 1 && type != 2)
        Raise(Failure::InvalidMetafile, "metafile type " + std::to_string(type));
    if (headerWords * 2 < kWmfHeaderSize)
        Raise(Failure::InvalidMetafile, "a header of " + std::to_string(headerWords) + " words");
    wmf.objectCount = file.U16(kPlaceableSize + 10);
    // Example: a header of 9 words puts the records at 22 + 18 = 40.
    wmf.recordsOffset = kPlaceableSize + headerWords * 2;
    if (wmf.recordsOffset > file.Size())
        Raise(Failure::InvalidMetafile, "the header reaches past the end of the file");

    if (!WalkWmfRecords(file, wmf.recordsOffset, [](std::uint16_t, const ByteReader&) {}))
        Raise(Failure::InvalidMetafile, "a record reaches past the end of the file");
    return wmf;
}

} // namespace

MetafileLayout ReadMetafileLayout(std::span<const std::uint8_t> bytes)
{
    const ByteReader file(bytes);
    MetafileLayout layout;
    try {
        // The enhanced test runs first; a buffer that matches neither test is refused.
        if (IsEnhanced(file)) {
            layout.kind = MetafileLayout::Kind::Enhanced;
            layout.emf = ReadEmf(file);
        } else if (IsPlaceable(file)) {
            layout.kind = MetafileLayout::Kind::Windows;
            layout.wmf = ReadWmf(file);
        } else {
            Raise(Failure::InvalidMetafile, "neither an enhanced metafile nor a placeable Windows metafile");
        }
    } catch (const ByteReader::Overrun&) {
        Raise(Failure::InvalidMetafile, "the header is cut short");
    }
    return layout;
}

} // namespace ruvelt
