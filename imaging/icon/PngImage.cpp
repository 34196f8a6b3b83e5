/*
 * Wraps libpng's simplified reader so that its control structure is freed on every path. The
 * header check only begins a read, while DecodePng also checks the size and reads the pixels.
 */
#include "imaging/icon/PngImage.h"

#include <png.h>

#include <new>

namespace ruvelt {

namespace {

// libpng's simplified reader: errors end in a zero return and a message in
// the control structure, never in a jump through our frames.
class PngReader {
public:
    explicit PngReader(std::span<const std::uint8_t> bytes)
    {
        image_.version = PNG_IMAGE_VERSION;
        ok_ = png_image_begin_read_from_memory(&image_, bytes.data(), bytes.size()) != 0;
    }
    ~PngReader() { png_image_free(&image_); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    bool Ok() const { return ok_; }
    png_image& Image() { return image_; }

private:
    png_image image_{};
    bool ok_ = false;
};

} // namespace

bool PngHeaderIsReadable(std::span<const std::uint8_t> bytes)
{
    return PngReader(bytes).Ok();
}

std::optional<PixelImage> DecodePng(std::span<const std::uint8_t> bytes, std::uint64_t maxPixels)
{
    PngReader reader(bytes);
    if (!reader.Ok())
        return std::nullopt;
    png_image& image = reader.Image();
    // The product is taken in 64 bits, so two large 32-bit dimensions cannot wrap below the limit.
    if (image.width == 0 || image.height == 0 ||
        static_cast<std::uint64_t>(image.width) * image.height > maxPixels)
        return std::nullopt;

    // This is set before PNG_IMAGE_SIZE, which sizes the buffer from the format: four bytes a
    // pixel here.
    image.format = PNG_FORMAT_BGRA;
    PixelImage pixels;
    pixels.width = static_cast<int>(image.width);
    pixels.height = static_cast<int>(image.height);
    pixels.hasAlpha = true;
    try {
        pixels.bgra.resize(PNG_IMAGE_SIZE(image));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // A stride of 0 asks libpng for packed rows, top row first.
    if (!png_image_finish_read(&image, nullptr, pixels.bgra.data(), 0, nullptr))
        return std::nullopt;
    return pixels;
}

} // namespace ruvelt
