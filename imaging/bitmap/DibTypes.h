#pragma once

#include <cstdint>

namespace ruvelt {

// One colour-table entry as a bitmap stores it.
struct TRGBQuad {
    std::uint8_t blue = 0, green = 0, red = 0, reserved = 0;
    friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};

// The compression values of the bitmap format.
enum : std::uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };

} // namespace ruvelt
