#pragma once

#include "imaging/bitmap/Bitmap.h"

#include <cstdint>
#include <span>

namespace ruvelt {

// A 24-bit bitmap of the given blue-green-red rows (top first, width * 3
// bytes each), made by handing the bitmap reader a bitmap file built in
// memory, so the picture is held and drawn exactly as a loaded one is.
TBitmap BitmapFromBgrRows(int width, int height, std::span<const std::uint8_t> bgr);

} // namespace ruvelt
