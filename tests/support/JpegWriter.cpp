/*
 * Encodes test JPEGs in memory with libjpeg's compressor, asking the spec's samples callback for
 * each pixel and handing libjpeg one row at a time. Solid and FromRgb build such callbacks.
 * FindMarker scans for FF followed by a code and is what both patchers use: SetFrameSize rewrites
 * the size in the first C0 frame header, or C2 when there is none, and BreakSecondScan edits the
 * second DA scan header.
 */
#include "tests/support/JpegWriter.h"

#include <algorithm>
#include <cstdlib>

namespace ruvelt::test {

namespace {

// The number of samples per pixel libjpeg is told to expect; any space other than grayscale or
// CMYK counts as three.
int Components(J_COLOR_SPACE space)
{
    return space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
}

} // namespace

Bytes WriteJpeg(const JpegSpec& plan)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    // cinfo.err has to be set before jpeg_create_compress, which uses it.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows buffer itself and sets size when compression finishes; the bytes
    // are copied out and the buffer freed below.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(plan.width);
    cinfo.image_height = static_cast<JDIMENSION>(plan.height);
    cinfo.in_color_space = plan.space;
    cinfo.input_components = Components(plan.space);
    // in_color_space and input_components must be set before jpeg_set_defaults, which picks the
    // output colour space and tables from them.
    jpeg_set_defaults(&cinfo);
    // TRUE forces baseline quantisation tables.
    if (plan.quality != 0)
        jpeg_set_quality(&cinfo, plan.quality, TRUE);
    if (plan.progressive)
        jpeg_simple_progression(&cinfo);
    // 0 writes no restart markers.
    cinfo.restart_in_rows = plan.restartRows;
    if (plan.space == JCS_CMYK)
        cinfo.write_Adobe_marker = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    const auto components = static_cast<std::size_t>(cinfo.input_components);
    // One row of interleaved samples, e.g. width 16 in RGB gives 48 bytes.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(plan.width) * components);
    for (int y = 0; y < plan.height; ++y) {
        for (int x = 0; x < plan.width; ++x) {
            const auto s = plan.samples(x, y);
            // The callback must give exactly components samples; pixel x lands at offset
            // components * x.
            std::copy(s.begin(), s.end(), row.begin() + static_cast<std::ptrdiff_t>(components) * x);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The bytes must be copied before the buffer is freed.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

std::function<std::vector<std::uint8_t>(int, int)> Solid(std::vector<std::uint8_t> samples)
{
    return [samples](int, int) { return samples; };
}

std::function<std::vector<std::uint8_t>(int, int)> FromRgb(std::function<Rgb(int x, int y)> pixel)
{
    return [pixel](int x, int y) {
        const Rgb c = pixel(x, y);
        return std::vector<std::uint8_t>{c.r, c.g, c.b};
    };
}

std::size_t FindMarker(const Bytes& jpeg, std::uint8_t code, std::size_t from)
{
    for (std::size_t i = from; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == code)
            return i;
    return jpeg.size();
}

bool SetFrameSize(Bytes& jpeg, int width, int height)
{
    std::size_t sof = FindMarker(jpeg, 0xC0);
    if (sof == jpeg.size())
        sof = FindMarker(jpeg, 0xC2);
    // After the marker, the segment's length and the sample precision: the
    // height, then the width.
    if (sof + 9 > jpeg.size())
        return false;
    // Stored big-endian: height 300 is written as 0x01, 0x2C.
    jpeg[sof + 5] = static_cast<std::uint8_t>(height >> 8);
    jpeg[sof + 6] = static_cast<std::uint8_t>(height);
    jpeg[sof + 7] = static_cast<std::uint8_t>(width >> 8);
    jpeg[sof + 8] = static_cast<std::uint8_t>(width);
    return true;
}

bool BreakSecondScan(Bytes& jpeg)
{
    const std::size_t firstScan = FindMarker(jpeg, 0xDA);
    // Searching from two bytes past the first scan keeps it from being found again; with no first
    // scan both positions are the file's size, so the check below fails.
    const std::size_t secondScan = FindMarker(jpeg, 0xDA, firstScan + 2);
    if (secondScan + 6 > jpeg.size())
        return false;
    jpeg[secondScan + 5] = 99; // the scan's first component selector
    return true;
}

} // namespace ruvelt::test
