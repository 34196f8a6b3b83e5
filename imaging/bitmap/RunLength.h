#pragma once

#include "imaging/bitmap/DibTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ruvelt {

// What run-length data left undone: the rows it never finished, when it
// ends before its end-of-bitmap mark with the picture not yet full, and the
// pixels it gave an index past the colour entries the file gives.
struct RunLengthShortfall {
    int missingRows = 0;
    std::uint64_t pixelsPastTable = 0;
};

// Decodes 8-bit (bitCount 8) or 4-bit (bitCount 4) run-length data as the
// bitmap format defines it into a bottom-up store of 24-bit blue-green-red
// pixels, looking each index up in the colour table, of which the file gives
// the first tableGiven entries. The store must be zero-filled, width x
// height pixels with rows of stride bytes; pixels the data skips or never
// reaches stay black. Runs, deltas and lines that reach past the picture
// are clipped at its edges, and data that ends without an end-of-bitmap
// mark ends the picture where it stands.
RunLengthShortfall DecodeRunLength(std::span<const std::uint8_t> data, int bitCount,
                                   const std::array<TRGBQuad, 256>& table, int tableGiven, int width, int height,
                                   std::uint8_t* store, std::size_t stride);

} // namespace ruvelt
