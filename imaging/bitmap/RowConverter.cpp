/*
 * Turns stored bitmap rows into blue-green-red bytes, by a layout chosen once per bitmap.
 * ForLayout picks colour-table lookup, a direct copy or mask channels and records the choice in
 * kind_. Dispatch turns kind_ into a compile-time argument of PutPixel, so each loop runs without
 * a per-pixel decision. ConvertRow writes three bytes a pixel, SampleRow four.
 */
#include "imaging/bitmap/RowConverter.h"

#include "imaging/bytes/ByteReader.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace ruvelt {

namespace {

// The bits of a value of `width` bits repeated down to fill 8.
std::uint8_t Widen(unsigned value, int width)
{
    // Width 5, value 31: shift 3 gives 248, then shift -2 gives 7, so the result is 255.
    unsigned out = 0;
    for (int filled = 0; filled < 8; filled += width) {
        const int shift = 8 - width - filled;
        out |= shift >= 0 ? value << shift : value >> -shift;
    }
    return static_cast<std::uint8_t>(out);
}

} // namespace

RowConverter RowConverter::ForIndexes(int bitCount, const std::array<TRGBQuad, 256>& table)
{
    RowConverter c;
    // Any count other than 1 or 4 is read as 8 bits.
    c.kind_ = bitCount == 1 ? Kind::Index1 : bitCount == 4 ? Kind::Index4 : Kind::Index8;
    c.palette_ = table;
    if (bitCount == 1) {
        // Each half byte's four pixels, highest bit first: half 0b1010 gives entries 1, 0, 1, 0.
        for (unsigned half = 0; half < 16; ++half)
            for (unsigned i = 0; i < 4; ++i) {
                const TRGBQuad& colour = table[(half >> (3 - i)) & 1u];
                std::memcpy(&c.halfBytes_[half][3 * i], &colour, 3);
            }
    }
    return c;
}

RowConverter RowConverter::ForDirect(int bitCount)
{
    RowConverter c;
    c.kind_ = bitCount == 24 ? Kind::Bgr24 : Kind::Bgrx32;
    return c;
}

RowConverter RowConverter::ForMasks(int bitCount, const ColorMasks& masks)
{
    // The plain 8-8-8 layout takes the direct copy instead of three mask lookups.
    if (bitCount == 32 && masks == kMasks888)
        return ForDirect(32);
    RowConverter c;
    c.kind_ = bitCount == 16 ? Kind::Masked16 : Kind::Masked32;
    // Masks come red, green, blue; channels are kept blue, green, red, the order they are written
    // out.
    c.channels_ = {MaskChannel(masks[2]), MaskChannel(masks[1]), MaskChannel(masks[0])};
    return c;
}

RowConverter RowConverter::ForLayout(int bitCount, std::uint32_t compression, const ColorMasks& masks,
                                       const std::array<TRGBQuad, 256>& table)
{
    switch (bitCount) {
    case 1: case 4: case 8: return ForIndexes(bitCount, table);
    case 16: return ForMasks(16, compression == BI_BITFIELDS ? masks : kMasks555);
    case 24: return ForDirect(24);
    // 32 bits and any other count: bit fields use the masks, anything else is a direct copy.
    default: return compression == BI_BITFIELDS ? ForMasks(32, masks) : ForDirect(32);
    }
}

MaskChannel::MaskChannel(std::uint32_t mask)
{
    if (mask == 0)
        return;
    mask_ = mask;
    // Mask 0xFFC00000 gives shift 22, width 10 and drop 2, keeping the top 8 bits.
    shift_ = std::countr_zero(mask);
    const int width = 32 - std::countl_zero(mask) - shift_;
    drop_ = width > 8 ? width - 8 : 0;
    const int kept = width - drop_;
    // Only the 1 << kept entries that a shifted value can reach are filled.
    for (unsigned v = 0; v < (1u << kept); ++v)
        widen_[v] = Widen(v, kept);
}

void RowConverter::PutMasked(std::uint32_t value, std::uint8_t* out) const
{
    for (std::size_t i = 0; i < 3; ++i)
        out[i] = channels_[i](value);
}

template <RowConverter::Kind K>
void RowConverter::PutPixel(const std::uint8_t* row, std::size_t x, std::uint8_t* out) const
{
    if constexpr (K == Kind::Index1 || K == Kind::Index4 || K == Kind::Index8) {
        std::size_t index;
        // The leftmost pixel is the highest bit or the high half byte.
        if constexpr (K == Kind::Index1)
            index = (row[x >> 3] >> (7 - (x & 7))) & 1u;
        else if constexpr (K == Kind::Index4)
            index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15u;
        else
            index = row[x];
        const TRGBQuad& c = palette_[index];
        out[0] = c.blue;
        out[1] = c.green;
        out[2] = c.red;
    } else if constexpr (K == Kind::Bgr24) {
        std::memcpy(out, row + 3 * x, 3);
    } else if constexpr (K == Kind::Bgrx32) {
        std::memcpy(out, row + 4 * x, 3);
    } else if constexpr (K == Kind::Masked16) {
        PutMasked(ByteReader::Le16(row + 2 * x), out);
    } else if constexpr (K == Kind::Masked32) {
        PutMasked(ByteReader::Le32(row + 4 * x), out);
    }
}

template <class F>
void RowConverter::Dispatch(F&& f) const
{
    switch (kind_) {
    case Kind::None: break;
    case Kind::Index1: f(std::integral_constant<Kind, Kind::Index1>{}); break;
    case Kind::Index4: f(std::integral_constant<Kind, Kind::Index4>{}); break;
    case Kind::Index8: f(std::integral_constant<Kind, Kind::Index8>{}); break;
    case Kind::Bgr24: f(std::integral_constant<Kind, Kind::Bgr24>{}); break;
    case Kind::Bgrx32: f(std::integral_constant<Kind, Kind::Bgrx32>{}); break;
    case Kind::Masked16: f(std::integral_constant<Kind, Kind::Masked16>{}); break;
    case Kind::Masked32: f(std::integral_constant<Kind, Kind::Masked32>{}); break;
    }
}

void RowConverter::ConvertRow(const std::uint8_t* row, int width, std::uint8_t* out) const
{
    const auto n = static_cast<std::size_t>(width);
    // Stored 24-bit rows are already blue, green, red.
    if (kind_ == Kind::Bgr24) {
        std::memcpy(out, row, 3 * n);
        return;
    }
    // A colour-table entry and a 32-bit pixel both hold blue, green, red
    // and one byte more: each pixel is stored whole, four bytes, and the
    // next one overwrites the fourth. The last pixel takes its three.
    static_assert(sizeof(TRGBQuad) == 4);
    // The n > 0 test keeps n - 1 from wrapping on an empty row.
    if (kind_ == Kind::Index8 && n > 0) {
        for (std::size_t x = 0; x + 1 < n; ++x)
            std::memcpy(out + 3 * x, &palette_[row[x]], 4);
        // The last pixel writes three bytes, so nothing lands past out's 3 * n.
        PutPixel<Kind::Index8>(row, n - 1, out + 3 * (n - 1));
        return;
    }
    if (kind_ == Kind::Index1) {
        std::size_t x = 0;
        // Eight pixels per byte become two 12-byte copies; the leftover pixels of a width that is
        // not a multiple of 8 go one by one.
        for (; x + 8 <= n; x += 8) {
            std::memcpy(out + 3 * x, halfBytes_[row[x >> 3] >> 4].data(), 12);
            std::memcpy(out + 3 * x + 12, halfBytes_[row[x >> 3] & 15u].data(), 12);
        }
        for (; x < n; ++x)
            PutPixel<Kind::Index1>(row, x, out + 3 * x);
        return;
    }
    if (kind_ == Kind::Bgrx32 && n > 0) {
        for (std::size_t x = 0; x + 1 < n; ++x)
            std::memcpy(out + 3 * x, row + 4 * x, 4);
        PutPixel<Kind::Bgrx32>(row, n - 1, out + 3 * (n - 1));
        return;
    }
    // Index4, Masked16, Masked32, and the guarded kinds at width zero, go pixel by pixel; None
    // writes nothing.
    Dispatch([&](auto kind) {
        for (std::size_t x = 0; x < n; ++x)
            PutPixel<decltype(kind)::value>(row, x, out + 3 * x);
    });
}

void RowConverter::SampleRow(const std::uint8_t* row, const int* columns, int count, std::uint8_t* out) const
{
    Dispatch([&](auto kind) {
        for (int i = 0; i < count; ++i) {
            std::uint8_t* pixel = out + 4 * static_cast<std::size_t>(i);
            PutPixel<decltype(kind)::value>(row, static_cast<std::size_t>(columns[i]), pixel);
            // Each sample takes four bytes with alpha set to 255; DibPixels::Pixel replaces it for
            // 32-bit alpha.
            pixel[3] = 255;
        }
    });
}

} // namespace ruvelt
