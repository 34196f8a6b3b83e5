#pragma once

// libjpeg-turbo's own programs as oracles: cjpeg encodes the same pixels
// with the same settings, djpeg decodes what we wrote.

#include "tests/support/BmpWriter.h"

#include <functional>
#include <string>
#include <vector>

namespace ruvelt::test {

// The programs as found when the build was configured; empty when missing.
std::string CjpegProgram();
std::string DjpegProgram();

// Skips the running test when the oracle is missing: REQUIRE_PROGRAM(CjpegProgram).
#define REQUIRE_PROGRAM(program)                                                                  \
    if (program().empty())                                                                        \
        GTEST_SKIP() << #program " (libjpeg-turbo-progs) was not found when the build was configured"

// A plain 24-bit bottom-up bitmap as cjpeg should read it: Bmp24 without a
// resolution, which cjpeg would otherwise copy into the JFIF header.
Bytes Bmp24ForCjpeg(int width, int height, const std::function<Rgb(int x, int y)>& pixel);

// cjpeg -baseline -progressive -quality QUALITY of a bitmap file's bytes.
Bytes CjpegProgressive(const Bytes& bitmap, int quality);

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels; // rows top first

    const Rgb& At(int x, int y) const { return pixels.at(static_cast<std::size_t>(y) * width + x); }
};

// djpeg -ppm of a JPEG file's bytes.
DecodedPicture DecodeWithDjpeg(const Bytes& jpeg);

} // namespace ruvelt::test
