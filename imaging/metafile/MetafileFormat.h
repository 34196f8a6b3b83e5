#pragma once

#include "imaging/bytes/ByteReader.h"
#include "imaging/canvas/Canvas.h"
#include "imaging/metafile/MetafileRecordTypes.h"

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

// The one walk over each format's records, for the load check and for
// playback: visit(type, record) for each record from `from` on, the record
// whole, up to the end record (not visited) or the end of the file. Returns
// false at a record that is not whole (the file cuts it off, or its size is
// below its own size and type fields; an enhanced record's size must also be
// a multiple of 4), where a walk ends without visiting it.
template <class Visit> bool WalkEmfRecords(const ByteReader& file, std::size_t from, Visit&& visit)
{
    constexpr std::size_t kRecordHead = 8; // type and size
    for (std::size_t at = from; at < file.Size();) {
        if (!file.Holds(at, kRecordHead))
            return false;
        const std::uint32_t type = file.U32(at), size = file.U32(at + 4);
        if (size < kRecordHead || size % 4 != 0 || !file.Holds(at, size))
            return false;
        if (type == EMR_EOF)
            return true;
        visit(type, file.Sub(at, size));
        at += size;
    }
    return true;
}

template <class Visit> bool WalkWmfRecords(const ByteReader& file, std::size_t from, Visit&& visit)
{
    constexpr std::size_t kRecordHead = 6; // size in words and function
    for (std::size_t at = from; at < file.Size();) {
        if (!file.Holds(at, kRecordHead))
            return false;
        const std::uint64_t size = std::uint64_t{file.U32(at)} * 2;
        if (size < kRecordHead || size > file.Size() - at)
            return false;
        const std::uint16_t function = file.U16(at + 4);
        if (function == META_EOF)
            return true;
        visit(function, file.Sub(at, static_cast<std::size_t>(size)));
        at += static_cast<std::size_t>(size);
    }
    return true;
}

} // namespace ruvelt
