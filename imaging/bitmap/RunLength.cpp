#include "imaging/bitmap/RunLength.h"

#include <algorithm>

namespace ruvelt {

namespace {

enum : std::uint8_t { EndOfLine = 0, EndOfBitmap = 1, Delta = 2 };

// Where the next pixel goes. The position stops at the right edge, where
// further pixels of the line are dropped.
class TRunWriter {
public:
    TRunWriter(const std::array<TRGBQuad, 256>& table, int width, int height, std::uint8_t* store,
               std::size_t stride)
        : table_(table), width_(width), height_(height), store_(store), stride_(stride)
    {
    }

    bool Inside() const { return y_ < height_; }

    void Put(unsigned index)
    {
        if (x_ < width_) {
            const TRGBQuad& c = table_[index];
            std::uint8_t* p = Row() + 3 * static_cast<std::size_t>(x_);
            p[0] = c.blue;
            p[1] = c.green;
            p[2] = c.red;
            ++x_;
        }
    }

    void Fill(unsigned index, int count)
    {
        const int n = std::max(0, std::min(count, width_ - x_));
        const TRGBQuad& c = table_[index];
        std::uint8_t* p = Row() + 3 * static_cast<std::size_t>(std::min(x_, width_));
        for (int i = 0; i < n; ++i, p += 3) {
            p[0] = c.blue;
            p[1] = c.green;
            p[2] = c.red;
        }
        Advance(count);
    }

    void Move(int dx, int dy)
    {
        Advance(dx);
        y_ += dy;
    }

    void NextLine()
    {
        x_ = 0;
        ++y_;
    }

private:
    std::uint8_t* Row() const { return store_ + stride_ * static_cast<std::size_t>(y_); }
    void Advance(int count) { x_ = std::min(x_ + count, width_); }

    const std::array<TRGBQuad, 256>& table_;
    int width_, height_;
    std::uint8_t* store_;
    std::size_t stride_;
    int x_ = 0, y_ = 0;
};

// An absolute run of `count` pixels, its bytes padded to a 16-bit boundary.
std::size_t AbsoluteRun(std::span<const std::uint8_t> data, std::size_t pos, int count, int bitCount,
                        TRunWriter& out)
{
    const std::size_t bytes = bitCount == 8 ? static_cast<std::size_t>(count) : (static_cast<std::size_t>(count) + 1) / 2;
    const std::size_t end = std::min(data.size(), pos + bytes);
    int done = 0;
    for (std::size_t i = pos; i < end; ++i) {
        if (bitCount == 8) {
            out.Put(data[i]);
            ++done;
        } else {
            out.Put(data[i] >> 4u);
            if (++done < count) {
                out.Put(data[i] & 15u);
                ++done;
            }
        }
    }
    return pos + bytes + (bytes & 1);
}

void EncodedRun(int count, std::uint8_t value, int bitCount, TRunWriter& out)
{
    if (bitCount == 8) {
        out.Fill(value, count);
        return;
    }
    const unsigned high = value >> 4u, low = value & 15u;
    for (int i = 0; i < count; ++i)
        out.Put(i & 1 ? low : high);
}

} // namespace

void DecodeRunLength(std::span<const std::uint8_t> data, int bitCount, const std::array<TRGBQuad, 256>& table,
                     int width, int height, std::uint8_t* store, std::size_t stride)
{
    TRunWriter out(table, width, height, store, stride);
    std::size_t pos = 0;
    while (pos + 2 <= data.size() && out.Inside()) {
        const std::uint8_t count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count != 0) {
            EncodedRun(count, value, bitCount, out);
            continue;
        }
        switch (value) {
        case EndOfLine:
            out.NextLine();
            break;
        case EndOfBitmap:
            return;
        case Delta:
            if (pos + 2 > data.size())
                return;
            out.Move(data[pos], data[pos + 1]);
            pos += 2;
            break;
        default:
            pos = AbsoluteRun(data, pos, value, bitCount, out);
            break;
        }
    }
}

} // namespace ruvelt
