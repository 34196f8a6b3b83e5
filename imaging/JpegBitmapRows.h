#pragma once

#include "imaging/JpegEncoder.h"

#include <cstdint>
#include <vector>

namespace ruvelt {

class TBitmap;

// A 24-bit store's own rows, blue-green-red, in whichever row order it keeps.
class JpegStoredRows final : public JpegRowSource {
public:
    explicit JpegStoredRows(const TBitmap& picture) : picture_(picture) {}

    Order SampleOrder() const override { return Order::BlueGreenRed; }
    const std::uint8_t* Row(int y) override;

private:
    const TBitmap& picture_;
};

// Any other store, converted to 24 bits one row at a time into a buffer of
// one row, so no converted copy of the whole picture is ever held.
class JpegConvertedRows final : public JpegRowSource {
public:
    explicit JpegConvertedRows(const TBitmap& picture) : picture_(picture) {}

    Order SampleOrder() const override { return Order::BlueGreenRed; }
    const std::uint8_t* Row(int y) override;

private:
    const TBitmap& picture_;
    std::vector<std::uint8_t> row_;
};

} // namespace ruvelt
