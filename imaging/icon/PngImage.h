#pragma once

#include "imaging/canvas/Canvas.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace ruvelt {

// True when libpng accepts the stream's header chunks, up to its image data.
bool PngHeaderIsReadable(std::span<const std::uint8_t> bytes);

// The picture as straight-alpha BGRA rows, top first (hasAlpha set). Nothing
// when libpng fails on the data or the picture has more than maxPixels
// pixels, which is checked before any pixel memory is taken.
std::optional<PixelImage> DecodePng(std::span<const std::uint8_t> bytes, std::uint64_t maxPixels);

} // namespace ruvelt
