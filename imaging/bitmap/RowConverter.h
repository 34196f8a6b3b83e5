#pragma once

#include "imaging/bitmap/DibTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace ruvelt {

// One colour channel of a masked pixel: the bits under the mask, shifted
// down, cut to their top 8 and widened to 8 bits by repeating them, so that
// the largest value becomes 255 (5 bits: v << 3 | v >> 2). A mask whose bits
// are not contiguous is read as the run from its lowest to its highest bit,
// the holes reading as zero; an empty mask gives 0.
class MaskChannel {
public:
    MaskChannel() = default;
    explicit MaskChannel(std::uint32_t mask);

    std::uint8_t operator()(std::uint32_t value) const { return widen_[((value & mask_) >> shift_) >> drop_]; }

private:
    std::uint32_t mask_ = 0;
    int shift_ = 0;
    int drop_ = 0;
    std::array<std::uint8_t, 256> widen_{};
};

// Turns rows of one store layout into blue-green-red pixels. It is chosen
// once per bitmap, so that each row is converted in one tight loop without
// deciding anything per pixel.
class RowConverter {
public:
    // An empty picture: converts nothing.
    RowConverter() = default;
    // Colour-table lookup for 1, 4 and 8 bits per pixel; the table has room
    // for every index, unused entries black.
    static RowConverter ForIndexes(int bitCount, const std::array<TRGBQuad, 256>& table);
    // 24-bit blue-green-red, and 32-bit blue-green-red-unused.
    static RowConverter ForDirect(int bitCount);
    // 16 or 32 bits per pixel split by red, green and blue masks.
    static RowConverter ForMasks(int bitCount, const ColorMasks& masks);
    // The converter of an uncompressed or bit-field layout: the colour table
    // for 8 bits or fewer, the masks for bit fields, 5-5-5 for 16 bits
    // without them.
    static RowConverter ForLayout(int bitCount, std::uint32_t compression, const ColorMasks& masks,
                                   const std::array<TRGBQuad, 256>& table);

    // width pixels of the row as blue, green, red triples.
    void ConvertRow(const std::uint8_t* row, int width, std::uint8_t* out) const;
    // count pixels, pixel i taken from column columns[i] of the row, as blue,
    // green, red and 255.
    void SampleRow(const std::uint8_t* row, const int* columns, int count, std::uint8_t* out) const;

private:
    enum class Kind { None, Index1, Index4, Index8, Bgr24, Bgrx32, Masked16, Masked32 };

    template <Kind K>
    void PutPixel(const std::uint8_t* row, std::size_t x, std::uint8_t* out) const;
    void PutMasked(std::uint32_t value, std::uint8_t* out) const;
    template <class F>
    void Dispatch(F&& f) const;

    Kind kind_ = Kind::None;
    std::array<TRGBQuad, 256> palette_{};
    // 1 bit per pixel: the four pixels of each half byte, as blue, green,
    // red triples, so that a byte of the row is two copies.
    std::array<std::array<std::uint8_t, 12>, 16> halfBytes_{};
    std::array<MaskChannel, 3> channels_{}; // blue, green, red: the order written
};

} // namespace ruvelt
