#pragma once

// What the bitmap reader made up for a file that holds less than its header
// promises. Such a file is read as the window reads it, and this says how
// much of the picture the reader filled in, for whoever must not take the
// picture as whole. Two reads fill in:
// - Rows the file does not reach: pixel data that ends before the last row,
//   or run-length data that ends before its end-of-bitmap mark with the
//   picture not yet full. The rows stay zero (black, or colour 0 of a
//   colour-table picture's stored rows).
// - Colour-table entries the file does not give: a table shorter than the
//   bit count reaches, or one the pixel data starts inside of. A pixel with
//   such an index is black, or for a table the pixels start inside of, the
//   colour its bytes there read as. Counted only when a pixel uses one: a
//   short table is the format's own saving where no index reaches past it.

#include <cstdint>

namespace ruvelt {

struct BitmapShortfall {
    int rows = 0;        // the picture's height
    int missingRows = 0; // rows the file holds only part of, or nothing of
    // The entries an index of the bit count reaches (2, 16 or 256; 0 for a
    // picture without a table), how many of them the file does not give,
    // and how many pixels use one of those; both 0 when no pixel does.
    int colours = 0;
    int missingColours = 0;
    std::uint64_t pixelsPastColours = 0;

    bool Incomplete() const { return missingRows > 0 || pixelsPastColours > 0; }
};

} // namespace ruvelt
