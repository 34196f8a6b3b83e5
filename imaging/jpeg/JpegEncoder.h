#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ruvelt {

class TBitmap;
struct JpegMetadata;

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
    // Rows y to y + count - 1 at once, for a source whose rows stay where
    // they are: fills rows[] and returns how many it gave, at least one.
    // By default one row, from Row.
    virtual int Rows(int y, int count, const std::uint8_t** rows);
    // libjpeg has taken every row above row y and keeps no pointer into them.
    virtual void Taken(int /*y*/) {}
    // Another source of the same rows, for another thread: several of them
    // may be asked for rows at once, each for its own stripe of rows, top
    // row first, while this source is asked for none. Theirs gives nothing
    // back (its Taken does nothing); this source is still told, top rows
    // first, which rows have been taken. nullptr (the default) when the rows
    // can only be read in order, on one thread.
    virtual std::unique_ptr<JpegRowSource> ForAnotherThread() const { return nullptr; }
};

// The picture as a progressive JFIF stream, made in memory by libjpeg with
// its defaults, jpeg_set_quality(qualityByte) with baseline tables and its
// simple progression script. workers is how many threads may encode the
// picture at once, the calling one among them: with more than one, the scans
// are encoded side by side (JpegScans.h), with the same bytes. A batch,
// whose workers already fill the processors, and the window program, which
// keeps to one thread, leave it at one. Failures: EJPEG "JPEG error #N", N libjpeg's
// message code (among others a width or height of 0 or above 65500);
// EOutOfMemory for libjpeg's own buffers; EStreamError when the compressed
// data cannot grow. With metadata, its density goes into the JFIF header
// and its profile into ICC_PROFILE markers; without, libjpeg's defaults.
std::vector<std::uint8_t> EncodeProgressiveJpeg(int width, int height, std::uint8_t qualityByte,
                                                JpegRowSource& rows, unsigned workers = 1,
                                                const JpegMetadata* metadata = nullptr);

// The same for a bitmap. A 24-bit store is handed to libjpeg as it stands,
// the rows of one left in its file read from there as libjpeg asks; any
// other is converted to 24 bits one row at a time, as libjpeg asks.
std::vector<std::uint8_t> EncodeProgressiveJpeg(const TBitmap& picture, std::uint8_t qualityByte,
                                                unsigned workers = 1);

// The same for a bitmap that is dropped afterwards: the memory of its rows
// goes back as libjpeg takes them, so that the picture and libjpeg's
// coefficients of the whole picture are never held in full at once. The
// bitmap's pixels are black afterwards.
std::vector<std::uint8_t> EncodeProgressiveJpeg(TBitmap&& picture, std::uint8_t qualityByte, unsigned workers = 1,
                                                const JpegMetadata* metadata = nullptr);

} // namespace ruvelt
