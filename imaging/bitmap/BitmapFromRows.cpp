/*
 * Builds a 24-bit bitmap file in memory from blue-green-red rows and loads it with
 * TBitmap::LoadFromStream, so the picture goes through the ordinary file reader. Put16 and Put32
 * write the header fields little-endian through a moving pointer. Each row is then copied into its
 * padded place after the headers.
 */
#include "imaging/bitmap/BitmapFromRows.h"

#include "runtime/Exception.h"
#include "runtime/Stream.h"

#include <cstring>
#include <new>
#include <vector>

namespace ruvelt {

namespace {

constexpr std::size_t kFileHeaderSize = 14, kInfoHeaderSize = 40;

void Put16(std::uint8_t*& at, std::uint32_t value)
{
    *at++ = static_cast<std::uint8_t>(value);
    *at++ = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t*& at, std::uint32_t value)
{
    Put16(at, value & 0xFFFF);
    Put16(at, value >> 16);
}

} // namespace

TBitmap BitmapFromBgrRows(int width, int height, std::span<const std::uint8_t> bgr)
{
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    // Each stored row is padded to a multiple of 4 bytes: width 5 gives 15 bytes, stored in 16.
    const std::size_t stride = (rowBytes + 3) / 4 * 4;
    const std::size_t offset = kFileHeaderSize + kInfoHeaderSize;
    const std::size_t imageSize = stride * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> file;
    try {
        // The zero fill also clears the padding bytes, which the row copies never touch.
        file.assign(offset + imageSize, 0);
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }

    std::uint8_t* at = file.data();
    *at++ = 'B';
    *at++ = 'M';
    Put32(at, static_cast<std::uint32_t>(file.size()));
    Put32(at, 0);
    Put32(at, static_cast<std::uint32_t>(offset));
    Put32(at, kInfoHeaderSize);
    Put32(at, static_cast<std::uint32_t>(width));
    // A negative height marks rows stored top-down, so the first row of bgr is the top row.
    Put32(at, static_cast<std::uint32_t>(-height)); // top-down rows
    Put16(at, 1);
    Put16(at, 24);
    Put32(at, BI_RGB);
    Put32(at, static_cast<std::uint32_t>(imageSize));
    Put32(at, 2835);
    Put32(at, 2835);
    Put32(at, 0);
    Put32(at, 0);
    // Input rows are unpadded, so bgr must hold width * 3 * height bytes.
    for (int y = 0; y < height; ++y)
        std::memcpy(file.data() + offset + static_cast<std::size_t>(y) * stride,
                    bgr.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);

    TMemoryStream stream(file);
    TBitmap bitmap;
    bitmap.LoadFromStream(stream);
    return bitmap;
}

} // namespace ruvelt
