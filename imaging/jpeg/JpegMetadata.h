#pragma once

// What a JPEG stream may carry beside the picture, for a conversion that
// keeps its source's metadata: the JFIF header's density and an ICC
// profile. An encoding without it writes libjpeg's defaults (density unit
// 0, 1:1) and no profile, as the window does.

#include <cstdint>
#include <vector>

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

namespace ruvelt {

struct JpegMetadata {
    enum Unit : std::uint8_t { AspectOnly = 0, PerInch = 1, PerCentimetre = 2 };
    Unit densityUnit = AspectOnly;
    std::uint16_t xDensity = 1;
    std::uint16_t yDensity = 1;
    std::vector<std::uint8_t> iccProfile; // empty: none
};

// After jpeg_set_defaults, before jpeg_start_compress.
void SetJfifDensity(jpeg_compress_struct& cinfo, const JpegMetadata& metadata);
// After jpeg_start_compress, before the first row: APP2 ICC_PROFILE
// markers, as many as the profile needs.
void WriteIccProfile(jpeg_compress_struct& cinfo, const JpegMetadata& metadata);

} // namespace ruvelt
