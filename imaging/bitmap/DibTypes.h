#pragma once

// The small vocabulary of device-independent bitmaps, shared by the bitmap
// reader and by the icons and metafiles that embed such bitmaps.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
inline constexpr std::uint32_t kCoreHeaderSize = 12;
inline constexpr std::uint32_t kInfoHeaderSize = 40;
inline constexpr std::uint32_t kInfoWithMasksSize = 52;
inline constexpr std::uint32_t kInfoWithAlphaMaskSize = 56;
// The version 4 header adds the colour space (its type at byte 56), the
// version 5 header a colour profile (its offset at 112, its size at 116).
inline constexpr std::uint32_t kV4HeaderSize = 108;
inline constexpr std::uint32_t kV5HeaderSize = 124;

// Colour-space types of the version 4 and 5 headers: four characters read
// as a little-endian number ('sRGB' is stored as "BGRs").
enum : std::uint32_t {
    LCS_CALIBRATED_RGB = 0,
    LCS_sRGB = 0x73524742,
    LCS_WINDOWS_COLOR_SPACE = 0x57696E20,
    PROFILE_LINKED = 0x4C494E4B,
    PROFILE_EMBEDDED = 0x4D424544,
};

// The colour profile a version 5 header names, as read and never opened:
// the bytes of an embedded profile, or the file name of a linked one (the
// bytes up to the first zero, in whatever code page the writer used).
// Outside is a profile whose offset and size reach past the bytes the
// bitmap holds; it is left out, the picture is read all the same.
struct DibProfile {
    enum class Kind { None, Embedded, Linked, Outside };
    Kind kind = Kind::None;
    std::vector<std::uint8_t> data;
    std::string linkedName;
};

// Red, green and blue masks: a 16-bit picture without bit fields (5-5-5),
// and the layout of a 32-bit one (8-8-8 and a byte left over).
using ColorMasks = std::array<std::uint32_t, 3>;
inline constexpr ColorMasks kMasks555{0x7C00, 0x03E0, 0x001F};
inline constexpr ColorMasks kMasks888{0xFF0000, 0xFF00, 0xFF};

// The bytes of one row: bitCount bits a pixel, padded to four bytes; in
// 64 bits, so that no width a header claims wraps.
constexpr std::uint64_t DibStride(std::uint64_t width, int bitCount)
{
    return (width * static_cast<std::uint64_t>(bitCount) + 31) / 32 * 4;
}

} // namespace ruvelt
