#pragma once

#include <cstdint>
#include <vector>

namespace ruvelt {

class TBitmap;

// Where the encoder's rows come from.
class JpegRowSource {
public:
    enum class Order { BlueGreenRed, RedGreenBlue };

    virtual ~JpegRowSource() = default;

    // The order of the three samples of every pixel.
    virtual Order SampleOrder() const = 0;
    // Row y (0 is the top row): the picture's width in pixels, three samples
    // each, valid until the next call. Asked for once per row, top row first,
    // and only once libjpeg has accepted the picture's size.
    virtual const std::uint8_t* Row(int y) = 0;
};

// The picture as a progressive JFIF stream, made in memory by libjpeg with
// its defaults, jpeg_set_quality(qualityByte) with baseline tables and its
// simple progression script. Failures: EJPEG "JPEG error #N", N libjpeg's
// message code (among others a width or height of 0 or above 65500);
// EOutOfMemory for libjpeg's own buffers; EStreamError when the compressed
// data cannot grow.
std::vector<std::uint8_t> EncodeProgressiveJpeg(int width, int height, std::uint8_t qualityByte,
                                                JpegRowSource& rows);

// The same for a bitmap. A 24-bit store is handed to libjpeg as it stands;
// any other is converted to 24 bits one row at a time, as libjpeg asks.
std::vector<std::uint8_t> EncodeProgressiveJpeg(const TBitmap& picture, std::uint8_t qualityByte);

} // namespace ruvelt
