#pragma once

// The scans of one progressive encoding, side by side.
//
// Once the pass from pixels to coefficients has ended, each scan of the
// script reads only the finished coefficients, starts on a byte boundary
// and brings its own Huffman tables, computed from its own statistics. So
// each can be encoded by a compression of its own, on a thread of its own,
// and the streams joined in script order give the bytes of the one
// compression that writes them all. The extra memory is the scans' output,
// held until its turn.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <cstdio>

#include <jpeglib.h>

namespace ruvelt {

class JpegBlockArrays;
struct JpegMetadata;

// What every compression of the picture is set up with.
struct JpegFrame {
    int width;
    int height;
    std::uint8_t quality;
    J_COLOR_SPACE input;   // the samples' order in the rows
    long memoryBound;      // for max_memory_to_use
    const JpegMetadata* metadata; // the source's density and profile, or none
};

// The picture's settings on a compression made by jpeg_create_compress:
// size, libjpeg's defaults, the quality with baseline tables, the simple
// progression script, and the metadata's density.
void SetUpFrame(jpeg_compress_struct& cinfo, const JpegFrame& frame);

using JpegScript = std::vector<jpeg_scan_info>;

// A whole JFIF stream holding only scan index of script: the picture's
// header, the scan's tables and data, EOI. It reads the coefficients lent by
// coefficients, which must be filled and stay unchanged meanwhile. Throws
// as the encoding does (JpegErrors.h).
std::vector<std::uint8_t> EncodeOneScan(const JpegFrame& frame, const JpegScript& script, std::size_t index,
                                        JpegBlockArrays& coefficients);

// The order to start the scans in, the longest first, from the work per
// block measured on photographs: a first DC scan about 250 instructions, a
// DC refinement 100, a first AC scan 700 and 5 more for each coefficient of
// its band, an AC refinement 1,400.
std::vector<std::size_t> LongestScansFirst(const jpeg_compress_struct& cinfo, const JpegScript& script);

// Runs task(i) for every i of order, in that order, on up to workers
// threads, the calling one among them. When tasks fail, the rest are not
// started and the failure of the lowest i is rethrown once all have ended.
void RunSideBySide(const std::vector<std::size_t>& order, unsigned workers,
                   const std::function<void(std::size_t)>& task);

// The streams of the scans, each a whole stream from EncodeOneScan, joined
// in order into one: the first
// stream's header and scan, every other stream's scan, one EOI. Each stream
// is released once it is copied. EStreamError when the result cannot grow.
std::vector<std::uint8_t> JoinScans(std::vector<std::vector<std::uint8_t>>& streams);

} // namespace ruvelt
