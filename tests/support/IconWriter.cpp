#include "tests/support/IconWriter.h"

#include <png.h>

#include <algorithm>
#include <stdexcept>

namespace ruvelt::test {

void Set16(Bytes& bytes, std::size_t at, std::uint32_t value)
{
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

Bytes IconImageBytes(const IconImageSpec& spec)
{
    if (spec.png)
        return WritePng(spec.width, spec.height, spec.pixel);

    Bytes out;
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(spec.width));
    Put32(out, static_cast<std::uint32_t>(spec.height * 2)); // colour rows and mask rows
    Put16(out, 1);
    Put16(out, static_cast<std::uint32_t>(spec.bitCount));
    for (int i = 0; i < 4; ++i) // compression, image size, resolution
        Put32(out, 0);
    Put32(out, spec.bitCount <= 8 ? static_cast<std::uint32_t>(spec.palette.size()) : 0); // colours used
    Put32(out, 0);
    for (const Rgb& c : spec.palette)
        out.insert(out.end(), {c.b, c.g, c.r, 0});

    auto index = [&](int x, int y) {
        const Rgba p = spec.pixel(x, y);
        const auto found = std::find(spec.palette.begin(), spec.palette.end(), Rgb{p.r, p.g, p.b});
        return static_cast<std::uint32_t>(found == spec.palette.end() ? 0 : found - spec.palette.begin());
    };
    const Bytes colour = PackRows(spec.width, spec.height, spec.bitCount, false, [&](int x, int y) -> std::uint32_t {
        const Rgba p = spec.pixel(x, y);
        if (spec.bitCount <= 8)
            return index(x, y);
        const std::uint32_t rgb = std::uint32_t{p.r} << 16 | std::uint32_t{p.g} << 8 | p.b;
        return spec.bitCount == 32 && spec.alphaChannel ? rgb | std::uint32_t{p.a} << 24 : rgb;
    });
    const Bytes mask = PackRows(spec.width, spec.height, 1, false,
                                [&](int x, int y) { return spec.pixel(x, y).a == 0 ? 1u : 0u; });
    out.insert(out.end(), colour.begin(), colour.end());
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

Bytes WriteIcon(const std::vector<IconImageSpec>& images, std::uint16_t type)
{
    Bytes out;
    Put16(out, 0);
    Put16(out, type);
    Put16(out, static_cast<std::uint32_t>(images.size()));
    std::vector<Bytes> bodies;
    for (const IconImageSpec& spec : images)
        bodies.push_back(IconImageBytes(spec));
    std::size_t offset = 6 + 16 * images.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        const IconImageSpec& spec = images[i];
        out.push_back(static_cast<std::uint8_t>(spec.width >= 256 ? 0 : spec.width));
        out.push_back(static_cast<std::uint8_t>(spec.height >= 256 ? 0 : spec.height));
        out.push_back(static_cast<std::uint8_t>(spec.png || spec.bitCount > 8 ? 0 : spec.palette.size()));
        out.push_back(0);
        Put16(out, 1);
        Put16(out, static_cast<std::uint32_t>(spec.png ? 32 : spec.bitCount));
        Put32(out, static_cast<std::uint32_t>(bodies[i].size()));
        Put32(out, static_cast<std::uint32_t>(offset));
        offset += bodies[i].size();
    }
    for (const Bytes& body : bodies)
        out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace ruvelt::test
