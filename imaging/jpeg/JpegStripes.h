#pragma once

// The pass from pixels to coefficients, on one thread or in stripes.
//
// The pass works one row of MCUs (16 rows of pixels) at a time, and each
// row of MCUs depends on its own pixels only: the colour conversion and the
// 2 x 2 downsampling read no rows outside it, the DCT and quantization work
// block by block, and the padding at the right edge is made row by row and
// at the bottom only in the picture's last row of MCUs. So a compression of
// a stripe of whole rows of MCUs, the last one ending where the picture
// does, writes the very coefficients that the whole picture's compression
// writes there; stripes side by side fill the whole picture's arrays.

#include <cstdio>

#include <jpeglib.h>

namespace ruvelt {

class JpegBlockArrays;
class JpegRowSource;
struct JpegFrame;

// Hands rows firstRow + next_scanline on to libjpeg until the compression
// has all of its image_height rows. libjpeg-guarded (JpegErrors.h).
void WriteScanlines(jpeg_compress_struct& cinfo, JpegRowSource& rows, int firstRow);

// Fills coefficients, the arrays of a compression of the frame's picture
// started with jpeg_start_compress and given no rows, from rows in stripes
// on up to workers threads; false, having done nothing, when the rows can
// only be read on one thread (JpegRowSource::ForAnotherThread). rows is
// told which rows have been taken, top rows first, as on one thread. Throws
// as the encoding does.
bool FillCoefficientsInStripes(JpegBlockArrays& coefficients, const JpegFrame& frame, JpegRowSource& rows,
                               unsigned workers);

} // namespace ruvelt
