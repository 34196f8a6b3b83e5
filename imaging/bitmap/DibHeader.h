#pragma once

// The one reader of device-independent bitmap headers: for bitmap files, and
// for the bitmaps that icons and metafiles embed. It reads the headers, the
// masks and the colour table by one set of checks, in the order they are
// listed in ReadDibHeader, and says which check refused.
//
// The two sources differ only where named (DibSource::File, ::Embedded):
// - A file starts with its 14-byte file header ("BM" and the pixel array's
//   offset), and its pixel array may not start inside the headers. An
//   embedded bitmap has neither: its pixels follow its colour table or lie
//   where the record says.
// - Planes must be 1 in a file, as the file format demands; an embedded
//   bitmap's planes field is not looked at: icons and metafiles that carry
//   another value have always been drawn, and nothing drawn depends on it.
// - A file's colour table must be in the file only as far as the 256
//   entries kept (its pixels are found by their offset); an embedded table
//   must be there whole, since what follows it is where the pixels start.
// - Run-length compression is decoded for files only: the icon and metafile
//   players read each pixel where it lies, so an embedded run-length bitmap
//   is refused as a layout they do not draw.
// - A file is checked in the order of its bytes, so one that ends within
//   its colour table fails as cut short whatever its layout; an embedded
//   bitmap's layout is checked before its masks and table, so a metafile
//   record of a layout not drawn is skipped even when its table was never
//   written, rather than ending the playback.
// - A version 5 header's colour profile is read for files only: nothing of
//   an icon's or a metafile's bitmap is kept but its pixels.

#include "imaging/bitmap/DibTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>

namespace ruvelt {

class TStream;

enum class DibSource { File, Embedded };

// Everything in front of the pixel array, as read.
struct DibHeader {
    std::uint32_t pixelOffset = 0; // files: from the first byte ("BM")
    std::uint32_t infoSize = 0;
    bool core = false; // 12-byte header: 3-byte colour entries
    std::int32_t width = 0;
    std::int32_t height = 0; // negative: rows stored top-down
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t imageSize = 0;
    std::uint32_t colorsUsed = 0;
    // Resolution: carried along for whoever keeps a source's metadata;
    // the reader itself never uses it.
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    // Version 4 and 5 headers only.
    bool hasColorSpace = false;
    std::uint32_t colorSpaceType = LCS_CALIBRATED_RGB;
    // Version 5 headers: the profile named, read as stored, never opened.
    DibProfile profile;
    bool hasMasks = false;
    ColorMasks masks{}; // red, green, blue
    // Where a 32-bit pixel keeps its alpha: its fourth byte without bit
    // fields, the alpha mask of a header long enough to carry one with
    // them, else nowhere (0). Only icons and metafiles draw alpha.
    std::uint32_t alphaMask = 0;
    // The first 256 entries at most; those past colorCount stay black.
    std::array<TRGBQuad, 256> colorTable{};
    int colorCount = 0;
    // Counted from the first byte read: where the headers and masks end,
    // which is where the colour table starts, and where the whole declared
    // table ends, which is where an embedded bitmap's pixels start.
    std::uint64_t headersEnd = 0;
    std::uint64_t tableEnd = 0;
};

// The header's refusal, which each reader turns into its own failure: a
// file's EndsEarly is "Stream read error" and its Invalid "Bitmap image is
// not valid"; an icon refuses its entry; a metafile skips the record or
// ends the playback. The reason names the check ("bit count 3 with BI_RGB").
struct DibRefused : std::exception {
    enum class Kind { EndsEarly, Invalid };
    DibRefused(Kind refusal, std::string why) : kind(refusal), reason(std::move(why)) {}
    const char* what() const noexcept override { return reason.c_str(); }

    Kind kind;
    std::string reason;
};

// The bytes a header is read from: a block in memory, or a stream from its
// position to its end. Every read is checked against the end first, so a
// size taken from the bitmap never becomes a read past it.
class DibBytes {
public:
    explicit DibBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes), size_(bytes.size()) {}
    explicit DibBytes(TStream& stream);

    std::uint64_t Size() const { return size_; }
    bool Holds(std::uint64_t offset, std::uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
    // The count bytes at offset, which the caller has checked are there.
    void Read(std::uint64_t offset, std::uint8_t* out, std::size_t count) const;

private:
    std::span<const std::uint8_t> bytes_;
    TStream* stream_ = nullptr;
    std::uint64_t start_ = 0;
    std::uint64_t size_ = 0;
};

// Reads and checks the headers, masks and colour table at the start of
// bytes; throws DibRefused naming the first check that fails. A stream is
// left wherever the reading ended.
DibHeader ReadDibHeader(const DibBytes& bytes, DibSource source);

// How many colour-table entries the header declares: its count of colours
// used, or one for every index of its bit count when that is 0.
std::uint32_t DeclaredColorCount(const DibHeader& header);

} // namespace ruvelt
