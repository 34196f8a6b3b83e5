#pragma once

// libjpeg's destination managers: the compressed data collected in memory,
// or dropped.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace ruvelt {

struct JpegMemoryDestination {
    static constexpr std::size_t kBufferSize = 4096;

    jpeg_destination_mgr pub; // first member: libjpeg's dest pointer is ours as well
    std::vector<std::uint8_t> data;
    JOCTET buffer[kBufferSize];
};

// libjpeg fills the buffer; each full buffer, and what is in it when the
// encoding ends, is appended to data, which is reserved at the start for a
// byte a pixel. When data cannot grow, the libjpeg call fails
// (FailMemoryStreamGrow). Call after jpeg_create_compress, which clears
// cinfo.
void InstallDestination(jpeg_compress_struct& cinfo, JpegMemoryDestination& destination);

// For a compression that is wanted only for its coefficients: the few bytes
// of header it writes go nowhere. Call after jpeg_create_compress.
struct JpegNullDestination {
    jpeg_destination_mgr pub;
    JOCTET buffer[64];
};
void InstallNullDestination(jpeg_compress_struct& cinfo, JpegNullDestination& destination);

} // namespace ruvelt
