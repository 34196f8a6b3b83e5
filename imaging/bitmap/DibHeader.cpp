#include "imaging/bitmap/DibHeader.h"

#include "imaging/bytes/ByteReader.h"
#include "runtime/Stream.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace ruvelt {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;

[[noreturn]] void EndsEarly(std::string reason)
{
    throw DibRefused(DibRefused::Kind::EndsEarly, std::move(reason));
}

[[noreturn]] void Invalid(std::string reason)
{
    throw DibRefused(DibRefused::Kind::Invalid, std::move(reason));
}

std::string Number(std::uint64_t value)
{
    return std::to_string(value);
}

std::string Signed(std::int64_t value)
{
    return std::to_string(value);
}

const char* CompressionName(std::uint32_t compression)
{
    switch (compression) {
    case BI_RGB:
        return "BI_RGB";
    case BI_RLE8:
        return "BI_RLE8";
    case BI_RLE4:
        return "BI_RLE4";
    case BI_BITFIELDS:
        return "BI_BITFIELDS";
    default:
        return "";
    }
}

// Where a version 5 header says its profile lies, counted from the start of
// the info header.
struct ProfilePlace {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

void ReadFileHeader(const DibBytes& bytes, DibHeader& header)
{
    if (!bytes.Holds(0, kFileHeaderSize))
        EndsEarly("file of " + Number(bytes.Size()) + " bytes, shorter than the 14-byte file header");
    std::uint8_t fields[kFileHeaderSize];
    bytes.Read(0, fields, sizeof fields);
    if (fields[0] != 'B' || fields[1] != 'M') {
        char first[32];
        std::snprintf(first, sizeof first, "first bytes %02X %02X", fields[0], fields[1]);
        Invalid(std::string(first) + ", not \"BM\"");
    }
    header.pixelOffset = ByteReader(fields).U32(10);
}

// The fields of a core or an info header; only the first kV5HeaderSize bytes
// are looked at, the masks inside a longer header only for bit fields.
ProfilePlace ReadFields(const ByteReader& fields, DibHeader& header)
{
    header.infoSize = fields.U32(0);
    if (header.infoSize == kCoreHeaderSize) {
        header.core = true;
        header.width = fields.U16(4);
        header.height = fields.U16(6);
        header.planes = fields.U16(8);
        header.bitCount = fields.U16(10);
        header.alphaMask = header.bitCount == 32 ? 0xFF000000 : 0;
        return {};
    }
    header.width = fields.I32(4);
    header.height = fields.I32(8);
    header.planes = fields.U16(12);
    header.bitCount = fields.U16(14);
    header.compression = fields.U32(16);
    header.imageSize = fields.U32(20);
    header.xPelsPerMeter = fields.I32(24);
    header.yPelsPerMeter = fields.I32(28);
    header.colorsUsed = fields.U32(32);
    if (header.compression == BI_BITFIELDS) {
        if (header.infoSize >= kInfoWithMasksSize) {
            for (std::size_t i = 0; i < 3; ++i)
                header.masks[i] = fields.U32(40 + 4 * i);
            header.hasMasks = true;
        }
        header.alphaMask = header.infoSize >= kInfoWithAlphaMaskSize ? fields.U32(kInfoWithMasksSize) : 0;
    } else {
        header.alphaMask = header.bitCount == 32 ? 0xFF000000 : 0;
    }
    if (header.infoSize >= kV4HeaderSize) {
        header.hasColorSpace = true;
        header.colorSpaceType = fields.U32(56);
    }
    if (header.infoSize >= kV5HeaderSize)
        return {fields.U32(112), fields.U32(116)};
    return {};
}

// Sizes below 40 other than the core header's are refused before anything
// past the size field is read; a header that the bytes do not hold in full
// is cut short, and its fields are never looked at. Returns where it ends.
std::uint64_t ReadInfoHeader(const DibBytes& bytes, std::uint64_t at, DibHeader& header, ProfilePlace& profile)
{
    std::uint8_t fields[kV5HeaderSize] = {};
    if (!bytes.Holds(at, 4))
        EndsEarly("the info header's size field is cut short");
    bytes.Read(at, fields, 4);
    const std::uint32_t size = ByteReader(fields).U32(0);
    if (size != kCoreHeaderSize && size < kInfoHeaderSize)
        Invalid("info header size " + Number(size) + ", neither 12 nor 40 or more");
    if (!bytes.Holds(at, size))
        EndsEarly("info header of " + Number(size) + " bytes, " + Number(bytes.Size() - at) + " of them there");
    const std::uint32_t kept = std::min(size, kV5HeaderSize);
    bytes.Read(at + 4, fields + 4, kept - 4);
    profile = ReadFields(ByteReader({fields, kept}), header);
    return at + size;
}

void CheckPlanes(const DibHeader& header)
{
    if (header.planes != 1)
        Invalid("planes " + Number(header.planes) + ", not 1");
}

// Bit fields take their masks from inside the longer headers, or from the
// 12 bytes after a 40-byte one; the headers of 41 to 51 bytes have none.
bool MasksGiven(const DibHeader& header)
{
    return header.infoSize == kInfoHeaderSize || header.infoSize >= kInfoWithMasksSize;
}

// The combinations the bitmap format defines; a run-length picture is only
// stored bottom-up.
void CheckLayout(const DibHeader& header, DibSource source)
{
    if (header.width <= 0)
        Invalid("width " + Signed(header.width));
    if (header.height == 0 || header.height == INT32_MIN)
        Invalid("height " + Signed(header.height));
    const int bits = header.bitCount;
    const std::string withBits = "bit count " + Number(header.bitCount) + " with " + CompressionName(header.compression);
    switch (header.compression) {
    case BI_RGB:
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            Invalid(withBits);
        break;
    case BI_RLE8:
    case BI_RLE4:
        if (source == DibSource::Embedded)
            Invalid(std::string(CompressionName(header.compression)) + " inside an icon or a metafile");
        if (bits != (header.compression == BI_RLE8 ? 8 : 4))
            Invalid(withBits);
        if (header.height < 0)
            Invalid(std::string(CompressionName(header.compression)) + " stored top-down");
        break;
    case BI_BITFIELDS:
        if (bits != 16 && bits != 32)
            Invalid(withBits);
        if (!MasksGiven(header))
            Invalid("BI_BITFIELDS without masks in a " + Number(header.infoSize) + "-byte header");
        break;
    default:
        Invalid("compression " + Number(header.compression));
    }
}

// Only a 40-byte header is followed by its masks; the longer forms hold them.
std::uint64_t ReadMasksAfterHeader(const DibBytes& bytes, std::uint64_t at, DibHeader& header)
{
    if (header.infoSize != kInfoHeaderSize || header.compression != BI_BITFIELDS ||
        (header.bitCount != 16 && header.bitCount != 32))
        return at;
    if (!bytes.Holds(at, 12))
        EndsEarly("the bit masks after the header are cut short");
    std::uint8_t fields[12];
    bytes.Read(at, fields, sizeof fields);
    const ByteReader masks(fields);
    for (std::size_t i = 0; i < 3; ++i)
        header.masks[i] = masks.U32(4 * i);
    header.hasMasks = true;
    return at + 12;
}

// The first 256 entries are kept, reserved byte and all (a core entry has
// none: 0); a larger table is cut there, no index reaching further.
void ReadColorTable(const DibBytes& bytes, std::uint64_t at, DibSource source, DibHeader& header)
{
    const std::uint64_t declared = DeclaredColorCount(header);
    const std::size_t entrySize = header.core ? 3 : 4;
    const int kept = static_cast<int>(std::min<std::uint64_t>(declared, 256));
    header.headersEnd = at;
    header.tableEnd = at + declared * entrySize;
    const std::uint64_t needed = (source == DibSource::Embedded ? declared : std::uint64_t(kept)) * entrySize;
    if (!bytes.Holds(at, needed)) {
        const std::uint64_t there = (bytes.Size() > at ? bytes.Size() - at : 0) / entrySize;
        EndsEarly("colour table of " + Number(declared) + " entries, " + Number(there) + " of them there");
    }
    std::uint8_t entries[256 * 4];
    bytes.Read(at, entries, entrySize * static_cast<std::size_t>(kept));
    for (int i = 0; i < kept; ++i) {
        const std::uint8_t* entry = entries + entrySize * static_cast<std::size_t>(i);
        header.colorTable[static_cast<std::size_t>(i)] = {entry[0], entry[1], entry[2],
                                                        header.core ? std::uint8_t{0} : entry[3]};
    }
    header.colorCount = kept;
}

// The pixel array may not start inside the headers or the masks. Inside the
// colour table is tolerated: writers that declare more colours than they
// write exist, and the pixels are found by their offset either way.
void CheckPixelOffset(const DibHeader& header)
{
    if (header.pixelOffset < header.headersEnd)
        Invalid("pixel data offset " + Number(header.pixelOffset) + " inside the header, which ends at " +
                Number(header.headersEnd));
}

// The profile of a version 5 header, wherever it lies (usually after the
// pixels). One that reaches past the end of the bytes is noted and left
// out: nothing the picture needs is missing.
void ReadColorProfile(const DibBytes& bytes, std::uint64_t infoStart, const ProfilePlace& place, DibHeader& header)
{
    const std::uint32_t type = header.colorSpaceType;
    if (header.infoSize < kV5HeaderSize || (type != PROFILE_EMBEDDED && type != PROFILE_LINKED))
        return;
    if (!bytes.Holds(infoStart + place.offset, place.size)) {
        header.profile.kind = DibProfile::Kind::Outside;
        return;
    }
    std::vector<std::uint8_t> stored(place.size);
    bytes.Read(infoStart + place.offset, stored.data(), stored.size());
    if (type == PROFILE_EMBEDDED) {
        header.profile.kind = DibProfile::Kind::Embedded;
        header.profile.data = std::move(stored);
    } else {
        header.profile.kind = DibProfile::Kind::Linked;
        header.profile.linkedName.assign(stored.begin(), std::find(stored.begin(), stored.end(), std::uint8_t{0}));
    }
}

} // namespace

DibBytes::DibBytes(TStream& stream) : stream_(&stream), start_(stream.Position()), size_(stream.Remaining()) {}

void DibBytes::Read(std::uint64_t offset, std::uint8_t* out, std::size_t count) const
{
    if (!stream_) {
        std::copy_n(bytes_.data() + offset, count, out);
        return;
    }
    stream_->Seek(start_ + offset);
    stream_->ReadBuffer(out, count);
}

std::uint32_t DeclaredColorCount(const DibHeader& header)
{
    if (header.colorsUsed != 0)
        return header.colorsUsed;
    return header.bitCount == 1 || header.bitCount == 4 || header.bitCount == 8 ? 1u << header.bitCount : 0;
}

// The checks in the order they run.
DibHeader ReadDibHeader(const DibBytes& bytes, DibSource source)
{
    const bool file = source == DibSource::File;
    DibHeader header;
    if (file)
        ReadFileHeader(bytes, header);
    const std::uint64_t infoStart = file ? kFileHeaderSize : 0;
    ProfilePlace profile;
    std::uint64_t at = ReadInfoHeader(bytes, infoStart, header, profile);
    if (file)
        CheckPlanes(header);
    else
        CheckLayout(header, source);
    at = ReadMasksAfterHeader(bytes, at, header);
    ReadColorTable(bytes, at, source, header);
    if (file) {
        CheckPixelOffset(header);
        CheckLayout(header, source);
        ReadColorProfile(bytes, infoStart, profile, header);
    }
    return header;
}

} // namespace ruvelt
