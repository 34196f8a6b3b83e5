#pragma once

#include "imaging/ByteReader.h"
#include "imaging/bitmap/DibTypes.h"

#include <array>
#include <cstdint>

namespace ruvelt {

class TStream;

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
    // Resolution: carried along for whoever keeps a source's metadata;
    // the reader itself never uses it.
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    // Version 4 and 5 headers only.
    bool hasColorSpace = false;
    std::uint32_t colorSpaceType = LCS_CALIBRATED_RGB;
    // Version 5 headers: where the profile lies, counted from the start of
    // the info header, and what was found there.
    std::uint32_t profileOffset = 0;
    std::uint32_t profileSize = 0;
    DibProfile profile;
    bool hasMasks = false;
    TMasks masks{}; // red, green, blue
    // Room for every index a store of 8 bits or fewer can hold; the entries
    // past colorCount stay black.
    std::array<TRGBQuad, 256> colorTable{};
    int colorCount = 0;
    // Where the headers and masks end, which is where the colour table starts.
    std::uint64_t headersEnd = 0;
};

// The fields of a core or an info header from its bytes, its size field
// first: the first V5HeaderSize bytes at most are looked at, the masks
// inside a longer header only for bit fields, and the colour space and
// profile fields only as far as bytes holds them. Throws
// ByteReader::Overrun when bytes ends within the fields.
void ReadHeaderFields(const ByteReader& bytes, TBitmapHeader& header);

// How many colour-table entries the header declares: its count of colours
// used, or one for every index of its bit count when that is 0.
std::uint32_t DeclaredColorCount(const TBitmapHeader& header);

// Reads the file header, the info header, the masks and the colour table,
// leaving the stream just after the table. The bitmap starts at the stream's
// position. A file that ends in any of them fails with "Stream read error",
// a header that is not a bitmap's with "Bitmap image is not valid".
TBitmapHeader ReadBitmapHeader(TStream& stream);

} // namespace ruvelt
