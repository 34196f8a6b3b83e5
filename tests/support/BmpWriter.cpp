/*
 * Writes bitmap files field by field from a BmpSpec and builds their pixel arrays. PackRows packs
 * per-pixel values into padded rows, FilledRows gives rows all of one byte, and Bmp24 joins
 * PackRows and WriteBmp for a plain 24-bit picture. Every multi-byte field goes through Put16 and
 * Put32, low byte first. The data offset is computed from the layout unless pixelOffset is set,
 * which lets a test point it anywhere.
 */
#include "tests/support/BmpWriter.h"

#include <cstdlib>

namespace ruvelt::test {

void Put16(Bytes& out, std::uint32_t value)
{
    // Only the low 16 bits are written, low byte first; higher bits are dropped.
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

Bytes WriteBmp(const BmpSpec& plan)
{
    // A 12-byte header is the core form, with 16-bit sizes and 3-byte table entries; masks go
    // after a 40-byte header and inside any header of 52 bytes or more.
    const bool core = plan.headerSize == 12;
    const bool masksAfterHeader = plan.masks && plan.headerSize == 40;
    const std::uint32_t tableBytes = static_cast<std::uint32_t>(plan.colorTable.size()) * (core ? 3 : 4);
    // For example, a 40-byte header with a 2-entry table and no masks or gap gives 14 + 40 + 8 =
    // 62.
    const std::uint32_t offset = plan.pixelOffset.value_or(
        14 + plan.headerSize + (masksAfterHeader ? 12 : 0) + tableBytes + plan.gapBeforePixels);

    Bytes out{'B', 'M'};
    // The file size field is the offset plus the pixel bytes; the reserved field is zero.
    Put32(out, offset + static_cast<std::uint32_t>(plan.pixels.size()));
    Put32(out, 0);
    Put32(out, offset);

    Put32(out, plan.headerSize);
    if (core) {
        Put16(out, static_cast<std::uint32_t>(plan.width));
        Put16(out, static_cast<std::uint32_t>(plan.height));
        Put16(out, plan.planes);
        Put16(out, static_cast<std::uint32_t>(plan.bitCount));
    } else {
        Put32(out, static_cast<std::uint32_t>(plan.width));
        Put32(out, static_cast<std::uint32_t>(plan.height));
        Put16(out, plan.planes);
        Put16(out, static_cast<std::uint32_t>(plan.bitCount));
        Put32(out, plan.compression);
        Put32(out, plan.imageSize);
        Put32(out, 2835);
        Put32(out, 2835);
        Put32(out, plan.colorsUsed);
        Put32(out, 0);
        // written counts header bytes so far; a larger header is padded with zeros up to
        // headerSize, e.g. 108 gets 56 zeros after the masks.
        std::uint32_t written = 40;
        if (plan.masks && plan.headerSize >= 52) {
            for (std::uint32_t mask : *plan.masks)
                Put32(out, mask);
            written += 12;
        }
        for (; written < plan.headerSize; ++written)
            out.push_back(0);
    }
    if (masksAfterHeader)
        for (std::uint32_t mask : *plan.masks)
            Put32(out, mask);
    for (const Rgb& c : plan.colorTable) {
        out.insert(out.end(), {c.b, c.g, c.r});
        if (!core)
            out.push_back(0);
    }
    // The gap is filled with 0xEE, so its bytes differ from the zero padding that follows.
    out.resize(out.size() + plan.gapBeforePixels, 0xEE);
    // Only a computed offset is padded up to; with pixelOffset given, the pixels follow the gap
    // directly wherever the header says they start.
    if (!plan.pixelOffset)
        out.resize(offset, 0);
    out.insert(out.end(), plan.pixels.begin(), plan.pixels.end());
    return out;
}

std::vector<Rgb> ColorTable(int count, const std::function<Rgb(int)>& entry)
{
    std::vector<Rgb> table;
    for (int i = 0; i < count; ++i)
        table.push_back(entry(i));
    return table;
}

namespace {

std::size_t Stride(int width, int bitCount)
{
    // Each row is width times bitCount bits rounded up to a multiple of 32; e.g. width 3 at 24
    // bits is 72 bits, padded to 96, a stride of 12 bytes.
    return ((static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32) * 4;
}

} // namespace

Bytes FilledRows(int width, int height, int bitCount, std::uint8_t value)
{
    // A negative height, top-down in the header, still counts as that many rows.
    return Bytes(Stride(width, bitCount) * static_cast<std::size_t>(std::abs(height)), value);
}

Bytes PackRows(int width, int height, int bitCount, bool topDown,
               const std::function<std::uint32_t(int, int)>& value)
{
    const std::size_t stride = Stride(width, bitCount);
    const int rows = std::abs(height);
    Bytes out(stride * rows, 0);
    for (int y = 0; y < rows; ++y) {
        // Bottom-up storage puts the picture's top row, y = 0, last in the array.
        const int fileRow = topDown ? y : rows - 1 - y;
        std::uint8_t* row = out.data() + stride * fileRow;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = value(x, y);
            switch (bitCount) {
            case 1: case 2: case 4: case 8: {
                // Sub-byte pixels fill each byte from the high bits, with v first masked to
                // bitCount bits: at 4 bits, x = 3 starts at bit 12, so it lands in byte 1 with
                // shift 8 - 4 - 4 = 0, the low nibble.
                const int bit = x * bitCount;
                const int shift = 8 - bitCount - bit % 8;
                row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | ((v & ((1u << bitCount) - 1)) << shift));
                break;
            }
            case 16:
                row[2 * x] = static_cast<std::uint8_t>(v);
                row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
                break;
            case 24:
                row[3 * x] = static_cast<std::uint8_t>(v);
                row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
                row[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
                break;
            case 32:
                for (int i = 0; i < 4; ++i)
                    row[4 * x + i] = static_cast<std::uint8_t>(v >> (8 * i));
                break;
            // Any other depth aborts, since no packing is defined for it here.
            default:
                std::abort();
            }
        }
    }
    return out;
}

Bytes Bmp24(int width, int height, const std::function<Rgb(int, int)>& pixel)
{
    // The pixel becomes 0xRRGGBB, which the 24-bit case stores as b, g, r.
    return WriteBmp({.width = width, .height = height, .pixels = PackRows(width, height, 24, false, [&](int x, int y) {
                         const Rgb c = pixel(x, y);
                         return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
                     })});
}

} // namespace ruvelt::test
