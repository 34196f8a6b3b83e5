#include "imaging/bitmap/BitmapPreview.h"

#include "imaging/bitmap/RowConverter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ruvelt {

namespace {

// The first source pixel of destination pixel i, for `dest` pixels over
// `source`; pixel i covers [SourceStart(i), SourceStart(i + 1)).
int SourceStart(int i, int source, int dest)
{
    return static_cast<int>(static_cast<std::int64_t>(i) * source / dest);
}

// The source range of destination pixel i: at least one pixel, so that an
// enlargement repeats the pixel instead of taking none.
void SourceRange(int i, int source, int dest, int& first, int& last)
{
    first = SourceStart(i, source, dest);
    last = std::max(first + 1, SourceStart(i + 1, source, dest));
}

PixelImage MakeImage(int width, int height)
{
    PixelImage image;
    image.width = width;
    image.height = height;
    image.hasAlpha = false;
    image.bgra.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    return image;
}

// Whether any of the bits first to last - 1 (the most significant bit of a
// byte first) is `value`: whole bytes at a time, where a shrink's ranges
// are long.
bool AnyBit(const std::vector<std::uint8_t>& bits, int first, int last, bool value)
{
    const std::uint8_t flip = value ? 0x00 : 0xFF; // looks for ones in bits ^ flip
    auto byte = static_cast<std::size_t>(first >> 3);
    const auto end = static_cast<std::size_t>(last >> 3);
    const auto headMask = static_cast<std::uint8_t>(0xFF >> (first & 7));
    if (byte == end) {
        const auto tailMask = static_cast<std::uint8_t>(0xFF << (8 - (last & 7)));
        return ((bits[byte] ^ flip) & headMask & tailMask) != 0;
    }
    if ((bits[byte] ^ flip) & headMask)
        return true;
    for (++byte; byte < end; ++byte)
        if (bits[byte] != flip)
            return true;
    const auto tailMask = static_cast<std::uint8_t>(0xFF << (8 - (last & 7)));
    return (last & 7) != 0 && ((bits[end] ^ flip) & tailMask) != 0;
}

// Folds one source row into a band: ones gets the OR of the rows, allOnes
// the AND. The three rows never overlap, which lets the compiler work on
// many bytes at once.
void FoldRow(const std::uint8_t* __restrict src, std::uint8_t* __restrict ones, std::uint8_t* __restrict allOnes,
             std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        ones[i] = static_cast<std::uint8_t>(ones[i] | src[i]);
        allOnes[i] = static_cast<std::uint8_t>(allOnes[i] & src[i]);
    }
}

} // namespace

PixelImage SampleNearest(const TBitmap& bitmap, const RowConverter& converter, int width, int height)
{
    PixelImage image = MakeImage(width, height);
    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[static_cast<std::size_t>(x)] = SourceStart(x, bitmap.Width(), width);
    for (int y = 0; y < height; ++y)
        converter.SampleRow(bitmap.ScanLine(SourceStart(y, bitmap.Height(), height)), columns.data(), width,
                            image.Row(y));
    return image;
}

PixelImage SampleMonochrome(const TBitmap& bitmap, int width, int height)
{
    PixelImage image = MakeImage(width, height);
    const std::span<const TRGBQuad> table = bitmap.ColorTable();
    const TRGBQuad zero = table.size() > 0 ? table[0] : TRGBQuad{};
    const TRGBQuad one = table.size() > 1 ? table[1] : TRGBQuad{};
    const TRGBQuad both{static_cast<std::uint8_t>(zero.blue & one.blue),
                        static_cast<std::uint8_t>(zero.green & one.green),
                        static_cast<std::uint8_t>(zero.red & one.red), 0};

    // For each band of source rows: which columns hold a 1 somewhere (OR of
    // the rows) and which hold a 0 somewhere (AND of the rows, inverted).
    // Only the bytes that the file supplied are read: beyond them the rows
    // of a short file are zero, and a few bytes may claim rows of hundreds
    // of megabytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(bitmap.Width()) + 7) / 8;
    const auto [dataFirst, dataLast] = bitmap.SuppliedRows();
    std::vector<std::uint8_t> ones, allOnes;
    for (int y = 0; y < height; ++y) {
        int firstRow, lastRow;
        SourceRange(y, bitmap.Height(), height, firstRow, lastRow);
        // The band's rows that hold data; the others are zero throughout.
        const int from = std::max(firstRow, dataFirst), to = std::max(from, std::min(lastRow, dataLast));
        const bool blankRows = to - from < lastRow - firstRow;
        std::size_t read = 0; // the most bytes any row of the band supplies
        for (int row = from; row < to; ++row)
            read = std::max(read, std::min(rowBytes, bitmap.SuppliedBytes(row)));
        if (ones.size() < read) {
            ones.resize(read);
            allOnes.resize(read);
        }
        std::fill_n(ones.begin(), read, std::uint8_t{0});
        std::fill_n(allOnes.begin(), read, std::uint8_t{0xFF});
        for (int row = from; row < to; ++row) {
            const std::size_t supplied = std::min(rowBytes, bitmap.SuppliedBytes(row));
            FoldRow(bitmap.ScanLine(row), ones.data(), allOnes.data(), supplied);
            std::fill(allOnes.begin() + static_cast<std::ptrdiff_t>(supplied),
                      allOnes.begin() + static_cast<std::ptrdiff_t>(read), std::uint8_t{0});
        }
        if (blankRows)
            std::fill_n(allOnes.begin(), read, std::uint8_t{0});
        const std::int64_t readBits = static_cast<std::int64_t>(read) * 8;
        std::uint8_t* out = image.Row(y);
        for (int x = 0; x < width; ++x, out += 4) {
            int first, last;
            SourceRange(x, bitmap.Width(), width, first, last);
            // Past readBits every row of the band is zero.
            const int end = static_cast<int>(std::min<std::int64_t>(last, readBits));
            const bool anyOne = first < end && AnyBit(ones, first, end, true);
            const bool anyZero = last > readBits || (first < end && AnyBit(allOnes, first, end, false));
            const TRGBQuad& c = anyOne && anyZero ? both : anyOne ? one : zero;
            out[0] = c.blue;
            out[1] = c.green;
            out[2] = c.red;
            out[3] = 255;
        }
    }
    return image;
}

} // namespace ruvelt
