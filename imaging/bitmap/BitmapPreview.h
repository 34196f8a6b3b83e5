#pragma once

#include "imaging/bitmap/Bitmap.h"
#include "imaging/canvas/Canvas.h"

namespace ruvelt {

class RowConverter;

// The whole bitmap scaled to width x height pixels by dropping and repeating
// rows and columns: pixel (x, y) is source pixel (x * W / width,
// y * H / height). Only the pixels that are drawn are read and converted.
PixelImage SampleNearest(const TBitmap& bitmap, const RowConverter& converter, int width, int height);

// The same for a 1-bit picture in the way a display stretches monochrome
// pictures by default: the source pixels that a shrink drops are combined with
// AND into the pixel kept. The colours of the table entries are what is
// AND-ed, so a black line survives whichever index black has, and a block
// that mixes two colours shows what the two have in common.
PixelImage SampleMonochrome(const TBitmap& bitmap, int width, int height);

} // namespace ruvelt
