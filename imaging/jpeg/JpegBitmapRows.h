#pragma once

#include "imaging/jpeg/JpegEncoder.h"

#include <cstdint>
#include <vector>

namespace ruvelt {

class TBitmap;

// A 24-bit store's own rows, blue-green-red, in whichever row order it keeps.
// With release, the rows' memory goes back as libjpeg takes them. Reading
// rows from several threads at once is only reading the store, and giving
// back rows above those read touches none of them.
class JpegStoredRows final : public JpegRowSource {
public:
    explicit JpegStoredRows(const TBitmap& picture, TBitmap* release = nullptr)
        : picture_(picture), release_(release)
    {
    }

    Order SampleOrder() const override { return Order::BlueGreenRed; }
    const std::uint8_t* Row(int y) override;
    int Rows(int y, int count, const std::uint8_t** rows) override;
    void Taken(int y) override;
    std::unique_ptr<JpegRowSource> ForAnotherThread() const override;

private:
    const TBitmap& picture_;
    TBitmap* release_;
};

// A 24-bit picture whose rows are still in its file (TBitmap::RowsInFile),
// read from it as libjpeg asks for them into a buffer of the rows asked for
// at once, one buffer for each thread: no copy of the whole picture is
// made, the stripes that one thread encodes in turn read into the same
// memory, and the rows just read are still in the cache when libjpeg takes
// them. Sources for other threads read side by side.
class JpegFileRows final : public JpegRowSource {
public:
    explicit JpegFileRows(const TBitmap& picture) : picture_(picture) {}

    Order SampleOrder() const override { return Order::BlueGreenRed; }
    const std::uint8_t* Row(int y) override;
    int Rows(int y, int count, const std::uint8_t** rows) override;
    std::unique_ptr<JpegRowSource> ForAnotherThread() const override;

private:
    const TBitmap& picture_;
};

// Any other store, converted to 24 bits one row at a time into a buffer of
// one row, so no converted copy of the whole picture is ever held. With
// release, the source rows' memory goes back as libjpeg takes them. Another
// thread's source has a row buffer of its own.
class JpegConvertedRows final : public JpegRowSource {
public:
    explicit JpegConvertedRows(const TBitmap& picture, TBitmap* release = nullptr)
        : picture_(picture), release_(release)
    {
    }

    Order SampleOrder() const override { return Order::BlueGreenRed; }
    const std::uint8_t* Row(int y) override;
    void Taken(int y) override;
    std::unique_ptr<JpegRowSource> ForAnotherThread() const override;

private:
    const TBitmap& picture_;
    TBitmap* release_;
    std::vector<std::uint8_t> row_;
};

} // namespace ruvelt
