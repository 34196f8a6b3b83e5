#pragma once

#include "imaging/Canvas.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace ruvelt {

// What a PNG stream's header says, as libpng reads it.
struct PngHeader {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0; // 8 for a palette, 8 per channel (16 for 16-bit channels)
};

// Nothing when libpng refuses the header.
std::optional<PngHeader> ReadPngHeader(std::span<const std::uint8_t> bytes);

// The picture as straight-alpha BGRA rows, top first (hasAlpha set). Nothing
// when libpng fails on the data or the picture has more than maxPixels
// pixels, which is checked before any pixel memory is taken.
std::optional<TPixelImage> DecodePng(std::span<const std::uint8_t> bytes, std::uint64_t maxPixels);

} // namespace ruvelt
