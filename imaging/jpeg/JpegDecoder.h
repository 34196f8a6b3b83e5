#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ruvelt {

// The picture's size as libjpeg's header reading gives it.
struct JpegHeader {
    int width = 0;
    int height = 0;
};

// Blue-green-red rows, top first, width * 3 bytes each, no padding.
struct Bgr24Rows {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;
};

// Fails with EJPEG "JPEG error #N" when libjpeg rejects the header.
JpegHeader ReadJpegHeader(std::span<const std::uint8_t> bytes);

// Decodes the picture for drawing into cover x cover pixels (cover being
// width and height): at the smallest of libjpeg's scales (1/8 to 8/8) whose
// output still covers it, keeping at most four times cover in each direction
// by dropping rows and columns, so the memory taken follows the rectangle,
// not the picture. Grayscale and CMYK/YCCK pictures come out as colour.
// Decoding stops where the data ends (what was not reached stays black) and,
// for a progressive picture, after a bounded number of scans. Fails with
// EJPEG on a libjpeg error, "Out of memory" when the rows cannot be had.
Bgr24Rows DecodeJpeg(std::span<const std::uint8_t> bytes, int coverWidth, int coverHeight);

} // namespace ruvelt
