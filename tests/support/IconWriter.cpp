/*
 * Builds icon files for tests. IconImageBytes writes one image either as a PNG through libpng's
 * simplified API or as a bitmap header, palette, colour rows and 1-bit mask. WriteIcon puts a
 * 6-byte header and one 16-byte directory entry per image before the image bodies, in order.
 * SetPngSize rewrites a PNG's declared size and recomputes its header chunk's CRC, so only the
 * size is wrong. Set16 and Set32 patch little-endian fields in place.
 */
#include "tests/support/IconWriter.h"

#include <png.h>

#include <algorithm>
#include <stdexcept>

namespace ruvelt::test {

void Set16(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    // at() throws std::out_of_range for a patch past the end, rather than writing outside the
    // bytes.
    bytes.at(at) = static_cast<std::uint8_t>(value);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

void Set32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    Set16(bytes, at, value & 0xFFFF);
    Set16(bytes, at + 2, value >> 16);
}

Bytes WritePng(int width, int height, const std::function<Rgba(int x, int y)>& pixel)
{
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba p = pixel(x, y);
            rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
        }
    // Two passes: the first, with a null buffer, only reports the needed size; the second writes
    // into a buffer of that size and sets size to what it used, hence the resize. Row stride 0
    // lets libpng derive it from the width.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error(image.message);
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
        throw std::runtime_error(image.message);
    out.resize(size);
    return out;
}

Bytes IconImageBytes(const IconImageSpec& plan)
{
    if (plan.png)
        return WritePng(plan.width, plan.height, plan.pixel);

    Bytes out;
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(plan.width));
    // The doubled height covers both row sets that follow the header.
    Put32(out, static_cast<std::uint32_t>(plan.height * 2)); // colour rows and mask rows
    Put16(out, 1);
    Put16(out, static_cast<std::uint32_t>(plan.bitCount));
    for (int i = 0; i < 4; ++i) // compression, image size, resolution
        Put32(out, 0);
    // Colours used is the palette size only for 8 bits or fewer, yet the palette is written at any
    // depth, 4 bytes per entry in b, g, r, 0 order.
    Put32(out, plan.bitCount <= 8 ? static_cast<std::uint32_t>(plan.palette.size()) : 0); // colours used
    Put32(out, 0);
    for (const Rgb& c : plan.palette)
        out.insert(out.end(), {c.b, c.g, c.r, 0});

    auto index = [&](int x, int y) {
        const Rgba p = plan.pixel(x, y);
        // A colour missing from the palette falls back to index 0; with duplicates the first entry
        // wins.
        const auto found = std::find(plan.palette.begin(), plan.palette.end(), Rgb{p.r, p.g, p.b});
        return static_cast<std::uint32_t>(found == plan.palette.end() ? 0 : found - plan.palette.begin());
    };
    const Bytes colour = PackRows(plan.width, plan.height, plan.bitCount, false, [&](int x, int y) -> std::uint32_t {
        const Rgba p = plan.pixel(x, y);
        if (plan.bitCount <= 8)
            return index(x, y);
        const std::uint32_t rgb = std::uint32_t{p.r} << 16 | std::uint32_t{p.g} << 8 | p.b;
        // Above 8 bits the value is 0xRRGGBB, with alpha in the top byte only at 32 bits with
        // alphaChannel set.
        return plan.bitCount == 32 && plan.alphaChannel ? rgb | std::uint32_t{p.a} << 24 : rgb;
    });
    // The mask is a 1-bit bottom-up array, set where alpha is 0; its rows are padded to four bytes
    // too, so width 32 gives 4 bytes per row.
    const Bytes mask = PackRows(plan.width, plan.height, 1, false,
                                [&](int x, int y) { return plan.pixel(x, y).a == 0 ? 1u : 0u; });
    out.insert(out.end(), colour.begin(), colour.end());
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

namespace {

// libpng checks every chunk's CRC, so a changed chunk needs a new one.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

void SetBigEndian32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

} // namespace

// The IHDR chunk lies at 8 (length, "IHDR", width, height, ...), its CRC at 29.
void SetPngSize(Bytes& bytes, std::uint32_t width, std::uint32_t height, std::size_t at)
{
    SetBigEndian32(bytes, at + 16, width);
    SetBigEndian32(bytes, at + 20, height);
    // The CRC covers the chunk type and its 13 data bytes, 17 bytes from at + 12, and is stored
    // right after them at at + 29.
    SetBigEndian32(bytes, at + 29, Crc32(bytes.data() + at + 12, 17));
}

Bytes WriteIcon(const std::vector<IconImageSpec>& images, std::uint16_t type)
{
    Bytes out;
    Put16(out, 0);
    Put16(out, type);
    Put16(out, static_cast<std::uint32_t>(images.size()));
    std::vector<Bytes> bodies;
    for (const IconImageSpec& plan : images)
        bodies.push_back(IconImageBytes(plan));
    // Bodies start after the 6-byte header and one 16-byte entry per image; e.g. two images put
    // the first body at 38.
    std::size_t offset = 6 + 16 * images.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        const IconImageSpec& plan = images[i];
        // Width and height are one byte each, so 256 or more is written as 0.
        out.push_back(static_cast<std::uint8_t>(plan.width >= 256 ? 0 : plan.width));
        out.push_back(static_cast<std::uint8_t>(plan.height >= 256 ? 0 : plan.height));
        // The colour count is the palette size only for bitmaps of 8 bits or fewer, truncated to
        // one byte.
        out.push_back(static_cast<std::uint8_t>(plan.png || plan.bitCount > 8 ? 0 : plan.palette.size()));
        out.push_back(0);
        Put16(out, 1);
        // PNG images are entered as 32 bits per pixel, matching WritePng's RGBA output.
        Put16(out, static_cast<std::uint32_t>(plan.png ? 32 : plan.bitCount));
        Put32(out, static_cast<std::uint32_t>(bodies[i].size()));
        Put32(out, static_cast<std::uint32_t>(offset));
        offset += bodies[i].size();
    }
    for (const Bytes& body : bodies)
        out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace ruvelt::test
