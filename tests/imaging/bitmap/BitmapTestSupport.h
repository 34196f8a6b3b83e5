/*
 * Turns raw file bytes into a TBitmap by writing them into a temporary directory and loading that
 * file, then reads the pixels back as Rgb rows, top row first. RowOf asks ReadRowBGR for one row
 * of three bytes per pixel and turns each blue-green-red triple around into an Rgb. PixelsOf
 * stacks those rows, and ToString formats a colour for failure messages.
 */
#pragma once

// Loading bitmap files from disk and reading their pixels back, for the
// bitmap tests.

#include "imaging/bitmap/Bitmap.h"
#include "tests/support/TempDir.h"

#include <string>
#include <vector>

namespace ruvelt::test {

using Picture = std::vector<std::vector<Rgb>>; // rows, top first

inline void LoadBytes(TBitmap& bitmap, const Bytes& file)
{
    TempDir dir;
    bitmap.LoadFromFile(dir.Write("picture.bmp", file));
}

inline TBitmap LoadBytes(const Bytes& file)
{
    TBitmap bitmap;
    LoadBytes(bitmap, file);
    return bitmap;
}

inline std::vector<Rgb> RowOf(const TBitmap& bitmap, int y)
{
    // Three bytes per pixel, so a bitmap 0 pixels wide gives an empty row and no colours.
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(bitmap.Width()) * 3);
    bitmap.ReadRowBGR(y, bgr.data());
    std::vector<Rgb> row;
    for (std::size_t i = 0; i < bgr.size(); i += 3)
        row.push_back({bgr[i + 2], bgr[i + 1], bgr[i]});
    return row;
}

inline Picture PixelsOf(const TBitmap& bitmap)
{
    Picture rows;
    for (int y = 0; y < bitmap.Height(); ++y)
        rows.push_back(RowOf(bitmap, y));
    return rows;
}

inline std::string ToString(const Rgb& c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

} // namespace ruvelt::test
