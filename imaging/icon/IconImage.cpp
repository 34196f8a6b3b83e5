/*
 * Produces one icon entry's picture as a size x size straight-alpha BGRA image. The entry's bytes
 * go either to the PNG decoder or to the DIB reader. Each path hands Resample a callback that
 * yields a straight-alpha pixel at a source position, so both forms are scaled and averaged alike.
 * For a DIB, the mask decides transparency unless a 32-bit entry carries alpha of its own.
 */
#include "imaging/icon/IconImage.h"

#include "imaging/bitmap/DibPixels.h"
#include "imaging/icon/PngImage.h"
#include "runtime/Exception.h"

#include <algorithm>
#include <functional>

namespace ruvelt {

namespace {

constexpr int kMaxSamples = 4; // per axis and pixel

// Resamples a width x height source, given as straight-alpha pixels, to
// size x size. Colours are averaged weighted by their alpha, so transparent
// pixels lend no colour to their neighbours.
PixelImage Resample(int width, int height, int size, const std::function<Bgra(int x, int y)>& pixel)
{
    PixelImage out;
    out.width = out.height = size;
    out.hasAlpha = true;
    out.bgra.assign(static_cast<std::size_t>(size) * size * 4, 0);
    // Samples per axis are the source pixels per output pixel, rounded up and kept within 1 to 4.
    // A 48-wide source at size 16 gives 3, 256 at 16 gives 16 clamped to 4, and 16 at 32 gives 1.
    const int samplesX = std::clamp((width + size - 1) / size, 1, kMaxSamples);
    const int samplesY = std::clamp((height + size - 1) / size, 1, kMaxSamples);
    const double stepX = static_cast<double>(width) / size, stepY = static_cast<double>(height) / size;

    for (int oy = 0; oy < size; ++oy) {
        std::uint8_t* row = out.Row(oy);
        for (int ox = 0; ox < size; ++ox) {
            std::uint32_t b = 0, g = 0, r = 0, a = 0;
            for (int j = 0; j < samplesY; ++j) {
                // Each sample sits at the centre of its slice of the output pixel. With stepY 3
                // and 3 samples, output row 0 samples 0.5, 1.5 and 2.5, truncated to rows 0, 1 and
                // 2. The min keeps rounding from stepping past the bottom edge.
                const int sy = std::min(height - 1, static_cast<int>((oy + (j + 0.5) / samplesY) * stepY));
                for (int i = 0; i < samplesX; ++i) {
                    const int sx = std::min(width - 1, static_cast<int>((ox + (i + 0.5) / samplesX) * stepX));
                    const Bgra p = pixel(sx, sy);
                    // The sums stay within 32 bits, since there are at most 16 samples of 255 x
                    // 255 each.
                    b += p.b * p.a;
                    g += p.g * p.a;
                    r += p.r * p.a;
                    a += p.a;
                }
            }
            const std::uint32_t n = static_cast<std::uint32_t>(samplesX * samplesY);
            std::uint8_t* px = row + ox * 4;
            // When no sample has any alpha, the colour stays 0 from the assign above.
            if (a != 0) {
                px[0] = static_cast<std::uint8_t>((b + a / 2) / a);
                px[1] = static_cast<std::uint8_t>((g + a / 2) / a);
                px[2] = static_cast<std::uint8_t>((r + a / 2) / a);
            }
            px[3] = static_cast<std::uint8_t>((a + n / 2) / n);
        }
    }
    return out;
}

PixelImage BuildFromPng(std::span<const std::uint8_t> image, int size)
{
    const auto png = DecodePng(image, kMaxIconPngPixels);
    if (!png)
        Raise(Failure::InvalidIcon, "the PNG image of the entry shown does not decode");
    return Resample(png->width, png->height, size, [&](int x, int y) {
        const std::uint8_t* p = png->Row(y) + x * 4;
        return Bgra{p[0], p[1], p[2], p[3]};
    });
}

bool AnyAlpha(const DibPixels& colour)
{
    for (int y = 0; y < colour.Height(); ++y)
        for (int x = 0; x < colour.Width(); ++x)
            if (colour.Pixel(x, y).a != 0)
                return true;
    return false;
}

// The mask: a 1-bit picture below the colour rows, 1 where the icon is
// transparent.
std::optional<DibPixels> ReadMask(const DibFormat& colourFormat, std::span<const std::uint8_t> rest)
{
    DibFormat mask;
    mask.width = colourFormat.width;
    mask.height = colourFormat.height;
    mask.topDown = colourFormat.topDown;
    mask.bitCount = 1;
    mask.colorTable[1] = {255, 255, 255, 0};
    return DibPixels::Over(std::move(mask), rest);
}

PixelImage BuildFromDib(std::span<const std::uint8_t> image, int size)
{
    const ByteReader reader(image);
    DibFormat format = ReadDibFormat(reader); // checked when the file was loaded
    // An icon's DIB header gives the height of the colour rows and the mask rows together.
    format.height /= 2;
    const auto bits = image.subspan(format.headerBytes);
    const auto rest = bits.subspan(static_cast<std::size_t>(format.BitsSize()));
    const DibPixels colour = *DibPixels::Over(format, bits);
    const std::optional<DibPixels> mask = ReadMask(format, rest);
    // A 32-bit entry whose alpha is 0 everywhere is read as having no alpha, so its mask decides
    // instead.
    const bool useAlpha = format.bitCount == 32 && AnyAlpha(colour);

    return Resample(colour.Width(), colour.Height(), size, [&](int x, int y) {
        Bgra p = colour.Pixel(x, y);
        if (!useAlpha)
            p.a = mask && mask->Pixel(x, y).r != 0 ? 0 : 255;
        return p;
    });
}

} // namespace

PixelImage BuildIconImage(std::span<const std::uint8_t> file, const IconEntry& entry, int size)
{
    const auto image = file.subspan(entry.offset, entry.size);
    return entry.form == IconEntry::Form::Png ? BuildFromPng(image, size) : BuildFromDib(image, size);
}

} // namespace ruvelt
