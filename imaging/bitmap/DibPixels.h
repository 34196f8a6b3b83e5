#pragma once

// The bitmaps that icons and metafiles embed, read by the bitmap reader's
// rules: the same header reader, colour table, masks and row converters.

#include "imaging/bitmap/DibTypes.h"
#include "imaging/bitmap/RowConverter.h"
#include "imaging/bytes/ByteReader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace ruvelt {

struct Bgra {
    std::uint8_t b = 0, g = 0, r = 0, a = 255;
    friend bool operator==(const Bgra&, const Bgra&) = default;
};

// The layout of a device-independent bitmap as its header describes it: the
// header that icons and metafiles embed (a 12-byte core header or an info
// header of 40 bytes or more), its masks and its colour table.
struct DibFormat {
    int width = 0;
    int height = 0; // rows, always positive
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = BI_RGB;
    ColorMasks masks{};              // red, green, blue (bit fields)
    std::uint32_t alphaMask = 0; // 32 bits: where the alpha is, 0 for none
    // Room for every index; the entries the header does not give are black.
    std::array<TRGBQuad, 256> colorTable{};
    std::size_t headerBytes = 0; // header, masks and colour table together

    std::uint64_t Stride() const { return DibStride(static_cast<std::uint64_t>(width), bitCount); }
    std::uint64_t BitsSize() const { return Stride() * static_cast<std::uint64_t>(height); }
};

// Reads the header at the start of info by the one header reader's rules
// for embedded bitmaps; throws its DibRefused, Invalid for a layout that is
// not drawn here (run-length and other compressions, odd bit counts, an
// empty picture), EndsEarly when info ends within the header, the masks or
// the colour table.
DibFormat ReadDibFormat(const ByteReader& info);

// The pixels of a bitmap, read one at a time where they lie in the file's
// bytes: nothing is unpacked, so a bitmap that claims a huge size costs only
// the pixels that are looked at.
class DibPixels {
public:
    // Nothing when bits holds fewer bytes than the format's rows need.
    static std::optional<DibPixels> Over(DibFormat format, std::span<const std::uint8_t> bits);

    const DibFormat& Format() const { return format_; }
    int Width() const { return format_.width; }
    int Height() const { return format_.height; }

    // The pixel at column x of row y, row 0 being the top of the picture.
    // Alpha is the stored alpha of a 32-bit pixel (its fourth byte, or the
    // alpha mask's bits), 255 for every other depth.
    Bgra Pixel(int x, int y) const;

private:
    DibPixels(DibFormat format, std::span<const std::uint8_t> bits);

    DibFormat format_;
    std::span<const std::uint8_t> bits_;
    RowConverter converter_;
    MaskChannel alpha_;
};

} // namespace ruvelt
