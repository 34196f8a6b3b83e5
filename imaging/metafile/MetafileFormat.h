#pragma once

#include "imaging/Canvas.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace ruvelt {

// A Windows metafile behind its 22-byte placeable header.
struct WmfLayout {
    TRect bounds;           // logical units
    int unitsPerInch = 0;
    std::size_t objectCount = 0;
    std::size_t recordsOffset = 0;
};

// An enhanced metafile's header.
struct EmfLayout {
    TRect bounds;                   // device pixels of the reference device, inclusive
    TRect frame;                    // hundredths of a millimetre, inclusive
    double deviceWidth = 0, deviceHeight = 0;   // pixels
    double deviceWidthMm = 0, deviceHeightMm = 0;
    std::size_t objectCount = 0;
    std::size_t headerSize = 0;
};

struct MetafileLayout {
    enum class Kind { Windows, Enhanced };
    Kind kind = Kind::Windows;
    WmfLayout wmf;
    EmfLayout emf;
};

// Tells the two kinds apart by their content and checks that the records
// walk cleanly, each within the file, up to the end record or the file's
// end; "Metafile is not valid" otherwise.
MetafileLayout ReadMetafileLayout(std::span<const std::uint8_t> file);

// The enhanced metafile record types that the layout and both players name.
enum : std::uint32_t { EMR_HEADER = 1, EMR_EOF = 14 };

} // namespace ruvelt
