#pragma once

#include "imaging/canvas/Canvas.h"
#include "imaging/icon/IconDirectory.h"

#include <cstdint>
#include <span>

namespace ruvelt {

// The entry's picture at size x size, straight alpha (hasAlpha set): mask
// pixels and alpha 0 are transparent. A 32-bit entry with any alpha above 0
// uses its alpha and ignores its mask. Another size is resampled by averaging
// a few samples per pixel, so the work stays size x size x 16 whatever the
// entry claims. Fails with "Icon image is not valid" when a PNG entry's data
// cannot be decoded.
PixelImage BuildIconImage(std::span<const std::uint8_t> file, const IconEntry& entry, int size);

} // namespace ruvelt
