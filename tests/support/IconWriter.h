#pragma once

// Builds icon files: a directory and its images, each a device-independent
// bitmap with its mask or a PNG stream written with libpng.

#include "tests/support/BmpWriter.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace ruvelt::test {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct IconImageSpec {
    bool png = false;
    int width = 32;
    int height = 32;
    int bitCount = 32;            // a bitmap's depth: 1, 4, 8, 24 or 32
    std::vector<Rgb> palette;     // for 8 bits or fewer; a pixel takes the first entry of its colour
    bool alphaChannel = true;     // 32 bits: write the alpha (else 0, leaving the mask to say)
    std::function<Rgba(int x, int y)> pixel = [](int, int) { return Rgba{}; }; // y = 0 the top row;
                                  // alpha 0 sets the mask bit
};

// The bytes of one image as the directory points at them.
Bytes IconImageBytes(const IconImageSpec& plan);
// A PNG stream of the pixels, 8-bit RGBA.
Bytes WritePng(int width, int height, const std::function<Rgba(int x, int y)>& pixel);
// The header (reserved 0, type, count), the directory and the images in order.
Bytes WriteIcon(const std::vector<IconImageSpec>& images, std::uint16_t type = 1);

// Where directory entry i starts, and its fields' places within it.
constexpr std::size_t IconEntryAt(std::size_t i) { return 6 + 16 * i; }
constexpr std::size_t kIconEntrySize = 8, kIconEntryOffset = 12;

// Makes the PNG stream at `at` in bytes claim width x height, its header's
// checksum made right, so that only the size is wrong.
void SetPngSize(Bytes& bytes, std::uint32_t width, std::uint32_t height, std::size_t at = 0);

void Set16(Bytes& bytes, std::size_t at, std::uint32_t value);
void Set32(Bytes& bytes, std::size_t at, std::uint32_t value);

} // namespace ruvelt::test
