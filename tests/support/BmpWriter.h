#pragma once

// Builds bitmap files byte by byte, so each test shows the bytes it is about.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ruvelt::test {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A bitmap file as fields, written with designated initialisers:
// BmpSpec{.width = 4, .height = -2, .bitCount = 8, .colorTable = ..., .pixels = ...}.
// What is left out is a plain 1 x 1 24-bit bottom-up picture with a 40-byte header.
struct BmpSpec {
    int width = 1;
    int height = 1;        // as stored in the header: negative is top-down
    int bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t headerSize = 40;  // 12 writes the OS/2 core header
    std::uint16_t planes = 1;
    std::vector<Rgb> colorTable = {}; // 4-byte entries, or 3-byte after a core header
    std::uint32_t colorsUsed = 0;
    std::optional<std::array<std::uint32_t, 3>> masks = std::nullopt; // after a 40-byte header, else inside it
    std::uint32_t gapBeforePixels = 0;
    std::optional<std::uint32_t> pixelOffset = std::nullopt; // overrides the computed offset
    std::uint32_t imageSize = 0;
    Bytes pixels = {};              // the pixel array exactly as stored
};

Bytes WriteBmp(const BmpSpec& plan);

// The pixel array of an uncompressed picture: value(x, y) with y = 0 the top
// row gives the stored value (a colour index, a 16- or 32-bit word, or
// 0xRRGGBB for 24 bits); rows are padded to four bytes and written bottom-up
// unless topDown.
Bytes PackRows(int width, int height, int bitCount, bool topDown,
               const std::function<std::uint32_t(int x, int y)>& value);

// A colour table of count entries, entry(i) for index i.
std::vector<Rgb> ColorTable(int count, const std::function<Rgb(int index)>& entry);

// A pixel array of |height| rows, every byte the given value.
Bytes FilledRows(int width, int height, int bitCount, std::uint8_t value);

// A plain 24-bit bottom-up bitmap of the pixels, pixel(x, y) with y = 0 the top row.
Bytes Bmp24(int width, int height, const std::function<Rgb(int x, int y)>& pixel);

// Little-endian helpers for hand-made bytes.
void Put16(Bytes& out, std::uint32_t value);
void Put32(Bytes& out, std::uint32_t value);

} // namespace ruvelt::test
