#pragma once

#include "imaging/bitmap/DibTypes.h"

#include <array>
#include <cstdint>

namespace ruvelt {

class TStream;

// The size of the OS/2 core header and of the smallest Windows info header.
inline constexpr std::uint32_t CoreHeaderSize = 12;
inline constexpr std::uint32_t InfoHeaderSize = 40;

// Everything in front of the pixel array, as read. Offsets count from the
// first byte of the bitmap ("BM").
struct TBitmapHeader {
    std::uint32_t pixelOffset = 0;
    std::uint32_t infoSize = 0;
    bool core = false; // 12-byte header: 3-byte colour entries
    std::int32_t width = 0;
    std::int32_t height = 0; // negative: rows stored top-down
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t imageSize = 0;
    std::uint32_t colorsUsed = 0;
    bool hasMasks = false;
    std::array<std::uint32_t, 3> masks{}; // red, green, blue
    // Room for every index a store of 8 bits or fewer can hold; the entries
    // past colorCount stay black.
    std::array<TRGBQuad, 256> colorTable{};
    int colorCount = 0;
    // Where the headers and masks end, which is where the colour table starts.
    std::uint64_t headersEnd = 0;
};

// Reads the file header, the info header, the masks and the colour table,
// leaving the stream just after the table. The bitmap starts at the stream's
// position. A file that ends in any of them fails with "Stream read error",
// a header that is not a bitmap's with "Bitmap image is not valid".
TBitmapHeader ReadBitmapHeader(TStream& stream);

} // namespace ruvelt
