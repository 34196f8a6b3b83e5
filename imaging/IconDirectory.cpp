/*
 * Reads an icon file's directory: a 6-byte header, then one 16-byte entry per image, each giving
 * the offset and size of a PNG or DIB inside the file. ReadIconDirectory checks that every entry's
 * bytes lie within the file, then fills its form, width, height and bit depth from that image's
 * own header. Any malformed entry throws the invalid-icon error. PickIconEntry ranks the resulting
 * entries against a wanted size and returns the index of the best.
 */
#include "imaging/IconDirectory.h"

#include "imaging/ByteReader.h"
#include "imaging/DibPixels.h"
#include "imaging/PngImage.h"
#include "runtime/Exception.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace ruvelt {

namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

[[noreturn]] void ThrowInvalidIcon()
{
    throw EInvalidGraphic(std::string(messages::InvalidIcon));
}

bool IsPng(std::span<const std::uint8_t> image)
{
    return image.size() >= sizeof kPngSignature && std::equal(std::begin(kPngSignature), std::end(kPngSignature), image.begin());
}

void ReadPngEntry(std::span<const std::uint8_t> image, IconEntry& entry)
{
    const auto header = ReadPngHeader(image);
    // Width times height is taken in 64 bits, so a large product cannot wrap before it is checked
    // against the limit.
    if (!header || static_cast<std::uint64_t>(header->width) * header->height > kMaxIconPngPixels)
        ThrowInvalidIcon();
    entry.form = IconEntry::Form::Png;
    entry.width = header->width;
    entry.height = header->height;
    entry.bitsPerPixel = header->bitsPerPixel;
}

// The header's height counts the colour rows and the mask rows together; the
// colour rows must lie within the entry, the mask may be cut short.
void ReadDibEntry(std::span<const std::uint8_t> image, IconEntry& entry)
{
    const ByteReader reader(image);
    std::optional<DibFormat> format;
    try {
        // Running past the entry's bytes while reading the DIB header becomes the invalid-icon
        // error.
        format = ReadDibFormat(reader);
    } catch (const ByteReader::Overrun&) {
        ThrowInvalidIcon();
    }
    // Halving must leave at least one colour row. A height of 64 becomes 32, while 1 becomes 0 and
    // is refused.
    if (!format || format->height / 2 == 0)
        ThrowInvalidIcon();
    format->height /= 2;
    if (format->BitsSize() > image.size() - format->headerBytes)
        ThrowInvalidIcon();
    entry.form = IconEntry::Form::Dib;
    entry.width = format->width;
    entry.height = format->height;
    entry.bitsPerPixel = format->bitCount;
}

} // namespace

std::vector<IconEntry> ReadIconDirectory(std::span<const std::uint8_t> file)
{
    // Fewer than 6 bytes is reported as a read failure, not as an invalid icon.
    if (file.size() < kHeaderSize)
        throw EReadError(std::string(messages::StreamRead));
    const ByteReader reader(file);
    const std::uint16_t type = reader.U16(2);
    const std::uint16_t count = reader.U16(4);
    // Only types 0 and 1 pass. A count of 0 is refused, and so is an entry table running past the
    // file; for example, 3 entries need 48 bytes from offset 6.
    if (type > 1 || count == 0 || !reader.Holds(kHeaderSize, count * kEntrySize))
        ThrowInvalidIcon();

    std::vector<IconEntry> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kHeaderSize + i * kEntrySize;
        IconEntry& entry = entries[i];
        entry.size = reader.U32(at + 8);
        entry.offset = reader.U32(at + 12);
        // Checked before subspan, which must not be given a range outside the file.
        if (!reader.Holds(entry.offset, entry.size))
            ThrowInvalidIcon();
        const auto image = file.subspan(entry.offset, entry.size);
        if (IsPng(image))
            ReadPngEntry(image, entry);
        else
            ReadDibEntry(image, entry);
    }
    return entries;
}

std::size_t PickIconEntry(const std::vector<IconEntry>& entries, int size)
{
    // Smaller tuples are better.
    auto rank = [size](const IconEntry& e) {
        const long distance = std::labs(e.width - size) + std::labs(e.height - size);
        // Entries rank by width-plus-height distance from size, then by more bits per pixel
        // (capped at 32), then by larger size. Wanting 32, a 32x32 8-bit entry and a 32x32 32-bit
        // entry tie at distance 0, and the 32-bit one wins.
        return std::make_tuple(distance, -std::min(e.bitsPerPixel, 32), -(static_cast<long>(e.width) + e.height));
    };
    // min_element keeps the first of equal ranks, so ties go to the earlier entry. An empty list
    // yields index 0, so callers pass at least one entry.
    const auto best = std::min_element(entries.begin(), entries.end(),
                                       [&](const IconEntry& a, const IconEntry& b) { return rank(a) < rank(b); });
    return static_cast<std::size_t>(best - entries.begin());
}

} // namespace ruvelt
