#pragma once

// The small vocabulary of device-independent bitmaps, shared by the bitmap
// reader and by the icons and metafiles that embed such bitmaps.

#include <array>
#include <cstdint>

namespace ruvelt {

// One colour-table entry as a bitmap stores it.
struct TRGBQuad {
    std::uint8_t blue = 0, green = 0, red = 0, reserved = 0;
    friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

// The compression values of the bitmap format.
enum : std::uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };

// The header sizes that change what a header holds: the OS/2 core header
// (3-byte colour entries), the smallest Windows info header, the longer
// forms that carry the red, green and blue masks in bytes 40 to 51, and
// those that carry an alpha mask after them.
inline constexpr std::uint32_t CoreHeaderSize = 12;
inline constexpr std::uint32_t InfoHeaderSize = 40;
inline constexpr std::uint32_t InfoWithMasksSize = 52;
inline constexpr std::uint32_t InfoWithAlphaMaskSize = 56;

// Red, green and blue masks: a 16-bit picture without bit fields (5-5-5),
// and the layout of a 32-bit one (8-8-8 and a byte left over).
using TMasks = std::array<std::uint32_t, 3>;
inline constexpr TMasks Masks555{0x7C00, 0x03E0, 0x001F};
inline constexpr TMasks Masks888{0xFF0000, 0xFF00, 0xFF};

// The bytes of one row: bitCount bits a pixel, padded to four bytes; in
// 64 bits, so that no width a header claims wraps.
constexpr std::uint64_t DibStride(std::uint64_t width, int bitCount)
{
    return (width * static_cast<std::uint64_t>(bitCount) + 31) / 32 * 4;
}

} // namespace ruvelt
