#pragma once

// JPEG files made by libjpeg from samples given in code, and the few byte
// patches the JPEG tests make to them.

#include "tests/support/BmpWriter.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <cstdio>
#include <jpeglib.h>

namespace ruvelt::test {

struct JpegSpec {
    int width = 16;
    int height = 16;
    J_COLOR_SPACE space = JCS_RGB; // of the samples given: JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
    bool progressive = false;
    int quality = 100;             // 0: libjpeg's default
    int restartRows = 0;
    // The samples of pixel (x, y), y = 0 the top row: as many as the space has.
    std::function<std::vector<std::uint8_t>(int x, int y)> samples = [](int, int) {
        return std::vector<std::uint8_t>{0, 0, 0};
    };
};

// A JPEG file made by libjpeg; a CMYK one carries Adobe's marker.
Bytes WriteJpeg(const JpegSpec& plan);

// Every pixel the same samples.
std::function<std::vector<std::uint8_t>(int, int)> Solid(std::vector<std::uint8_t> samples);
// The samples of pixel(x, y) in red, green, blue order.
std::function<std::vector<std::uint8_t>(int, int)> FromRgb(std::function<Rgb(int x, int y)> pixel);

// Where the marker FF code is, at or after from; the file's size if nowhere.
std::size_t FindMarker(const Bytes& jpeg, std::uint8_t code, std::size_t from = 0);

// Makes the frame header (single-scan or progressive) claim width x height;
// false when the file has none.
bool SetFrameSize(Bytes& jpeg, int width, int height);

// Makes a progressive file's second scan name a component the frame does not
// have: the header stays sound, and libjpeg finds the fault only when it
// decodes. False when the file has no second scan.
bool BreakSecondScan(Bytes& jpeg);

} // namespace ruvelt::test
