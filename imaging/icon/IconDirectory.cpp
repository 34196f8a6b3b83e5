#include "imaging/icon/IconDirectory.h"

#include "imaging/ByteReader.h"
#include "imaging/bitmap/DibPixels.h"
#include "imaging/icon/PngImage.h"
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

// The IHDR chunk right after the signature: its length 13 and type, width,
// height, bit depth and colour type. Read here rather than by libpng, which
// checks only the entry that is shown: a directory may hold 65535 entries.
void ReadPngEntry(std::span<const std::uint8_t> image, IconEntry& entry)
{
    const ByteReader r(image);
    if (!r.Holds(0, 26) || r.U32BigEndian(8) != 13 || r.U32BigEndian(12) != 0x49484452) // "IHDR"
        ThrowInvalidIcon();
    const std::uint32_t width = r.U32BigEndian(16), height = r.U32BigEndian(20);
    const int depth = r.U8(24), colourType = r.U8(25);
    static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4}; // grey, -, RGB, palette, grey+alpha, -, RGBA
    if (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxIconPngPixels || colourType > 6 ||
        kChannels[colourType] == 0)
        ThrowInvalidIcon();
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
    std::optional<DibFormat> format;
    try {
        format = ReadDibFormat(reader);
    } catch (const ByteReader::Overrun&) {
        ThrowInvalidIcon();
    }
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
    if (file.size() < kHeaderSize)
        throw EReadError(std::string(messages::StreamRead));
    const ByteReader reader(file);
    const std::uint16_t type = reader.U16(2);
    const std::uint16_t count = reader.U16(4);
    if (type > 1 || count == 0 || !reader.Holds(kHeaderSize, count * kEntrySize))
        ThrowInvalidIcon();

    std::vector<IconEntry> entries(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kHeaderSize + i * kEntrySize;
        IconEntry& entry = entries[i];
        entry.size = reader.U32(at + 8);
        entry.offset = reader.U32(at + 12);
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

void CheckShownEntry(std::span<const std::uint8_t> file, const IconEntry& entry)
{
    if (entry.form == IconEntry::Form::Png && !PngHeaderIsReadable(file.subspan(entry.offset, entry.size)))
        ThrowInvalidIcon();
}

std::size_t PickIconEntry(const std::vector<IconEntry>& entries, int size)
{
    // Smaller tuples are better.
    auto rank = [size](const IconEntry& e) {
        const long distance = std::labs(e.width - size) + std::labs(e.height - size);
        return std::make_tuple(distance, -std::min(e.bitsPerPixel, 32), -(static_cast<long>(e.width) + e.height));
    };
    const auto best = std::min_element(entries.begin(), entries.end(),
                                       [&](const IconEntry& a, const IconEntry& b) { return rank(a) < rank(b); });
    return static_cast<std::size_t>(best - entries.begin());
}

} // namespace ruvelt
