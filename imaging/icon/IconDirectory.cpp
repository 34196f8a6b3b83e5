/*
 * Reads an icon file's directory, judges each entry by its own image header rather than the
 * directory's fields, and picks the entry to show. ReadIconDirectory bounds-checks every entry's
 * bytes. It sends entries that begin with the PNG signature to ReadPngEntry and the rest to
 * ReadDibEntry, and both fill in the form, size and depth. PickIconEntry ranks the checked
 * entries, and only the chosen one then goes through CheckShownEntry's libpng test.
 */
#include "imaging/icon/IconDirectory.h"

#include "imaging/bitmap/DibHeader.h"
#include "imaging/bitmap/DibPixels.h"
#include "imaging/bytes/ByteReader.h"
#include "imaging/icon/PngImage.h"
#include "runtime/Exception.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace ruvelt {

namespace {

// In the header the type sits at offset 2 and the count at 4; in each entry record the size sits
// at 8 and the offset at 12.
constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

bool IsPng(std::span<const std::uint8_t> image)
{
    // An image shorter than the signature is never PNG and goes to the bitmap reader.
    return image.size() >= sizeof kPngSignature && std::equal(std::begin(kPngSignature), std::end(kPngSignature), image.begin());
}

// The IHDR chunk right after the signature: its length 13 and type, width,
// height, bit depth and colour type. Read here rather than by libpng, which
// checks only the entry that is shown: a directory may hold 65535 entries.
void ReadPngEntry(std::span<const std::uint8_t> image, IconEntry& entry)
{
    const ByteReader r(image);
    // The chunk's fields end with the colour type at byte 25, so holding 26 bytes keeps every read
    // below in range.
    if (!r.Holds(0, 26) || r.U32BigEndian(8) != 13 || r.U32BigEndian(12) != 0x49484452) // "IHDR"
        Raise(Failure::InvalidIcon, "a PNG entry without its IHDR chunk first");
    const std::uint32_t width = r.U32BigEndian(16), height = r.U32BigEndian(20);
    const int depth = r.U8(24), colourType = r.U8(25);
    // Bits per pixel are depth times channels: depth 8 with colour type 6 gives 32, and palette at
    // depth 8 gives 8. Colour types 1 and 5 have 0 channels and are refused.
    static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4}; // grey, -, RGB, palette, grey+alpha, -, RGBA
    // The product is taken in 64 bits because two 32-bit sides could overflow.
    if (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxIconPngPixels || colourType > 6 ||
        kChannels[colourType] == 0)
        Raise(Failure::InvalidIcon, "a PNG entry of " + std::to_string(width) + " x " + std::to_string(height) +
                                        " pixels, colour type " + std::to_string(colourType));
    entry.form = IconEntry::Form::Png;
    entry.width = static_cast<int>(width);
    entry.height = static_cast<int>(height);
    entry.bitsPerPixel = depth * kChannels[colourType];
}

// The header's height counts the colour rows and the mask rows together; the
// colour rows must lie within the entry, the mask may be cut short.
void ReadDibEntry(std::span<const std::uint8_t> image, IconEntry& entry)
{
    const ByteReader reader(image);
    DibFormat format;
    try {
        format = ReadDibFormat(reader);
    } catch (const DibRefused& refused) {
        Raise(Failure::InvalidIcon, "an entry's bitmap: " + refused.reason);
    }
    // Halving truncates, so 65 rows leave 32 colour rows, and a height of 1 leaves none.
    if (format.height / 2 == 0)
        Raise(Failure::InvalidIcon, "an entry's bitmap of one row, which leaves no room for its mask");
    format.height /= 2;
    // Only the colour rows are measured; the mask after them is not counted here.
    if (format.BitsSize() > image.size() - format.headerBytes)
        Raise(Failure::InvalidIcon, "an entry's pixels reach past its end");
    entry.form = IconEntry::Form::Dib;
    entry.width = format.width;
    entry.height = format.height;
    entry.bitsPerPixel = format.bitCount;
}

} // namespace

std::vector<IconEntry> ReadIconDirectory(std::span<const std::uint8_t> file)
{
    if (file.size() < kHeaderSize)
        Raise(Failure::StreamRead, "file of " + std::to_string(file.size()) + " bytes, shorter than the 6-byte icon header");
    const ByteReader reader(file);
    const std::uint16_t type = reader.U16(2);
    const std::uint16_t count = reader.U16(4);
    if (type > 1)
        Raise(Failure::InvalidIcon, "directory type " + std::to_string(type));
    if (count == 0)
        Raise(Failure::InvalidIcon, "a directory of no entries");
    // At most 65535 entries times 16 bytes, so the product cannot overflow, and Holds checks it
    // without adding.
    if (!reader.Holds(kHeaderSize, count * kEntrySize))
        Raise(Failure::InvalidIcon, "a directory of " + std::to_string(count) + " entries cut short");

    std::vector<IconEntry> entries(count);
    // Entries are checked in order, and the first to fail raises with its 1-based number.
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kHeaderSize + i * kEntrySize;
        IconEntry& entry = entries[i];
        entry.size = reader.U32(at + 8);
        entry.offset = reader.U32(at + 12);
        if (!reader.Holds(entry.offset, entry.size))
            Raise(Failure::InvalidIcon, "entry " + std::to_string(i + 1) + " reaches past the end of the file");
        const auto image = file.subspan(entry.offset, entry.size);
        if (IsPng(image))
            ReadPngEntry(image, entry);
        else
            ReadDibEntry(image, entry);
    }
    return entries;
}

void CheckShownEntry(std::span<const std::uint8_t> file, const IconEntry& entry)
{
    if (entry.form == IconEntry::Form::Png && !PngHeaderIsReadable(file.subspan(entry.offset, entry.size)))
        Raise(Failure::InvalidIcon, "the PNG header of the entry shown does not read");
}

// For size 32, a 32x32 8-bit entry (distance 0) beats a 48x48 32-bit one (distance 32). Between
// 16x16 and 48x48 of equal depth, both at distance 32, the 48x48 wins. min_element keeps the first
// of equal ranks.
std::size_t PickIconEntry(const std::vector<IconEntry>& entries, int size)
{
    // Smaller tuples are better.
    auto rank = [size](const IconEntry& e) {
        const long distance = std::labs(e.width - size) + std::labs(e.height - size);
        // Depth and size are negated so that larger values rank first; depths above 32 count as
        // 32.
        return std::make_tuple(distance, -std::min(e.bitsPerPixel, 32), -(static_cast<long>(e.width) + e.height));
    };
    const auto best = std::min_element(entries.begin(), entries.end(),
                                       [&](const IconEntry& a, const IconEntry& b) { return rank(a) < rank(b); });
    return static_cast<std::size_t>(best - entries.begin());
}

} // namespace ruvelt
