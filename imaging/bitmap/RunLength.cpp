#include "imaging/bitmap/RunLength.h"

#include <algorithm>
#include <cstring>

namespace ruvelt {

namespace {

enum : std::uint8_t { EndOfLine = 0, EndOfBitmap = 1, Delta = 2 };

// Where the next pixel goes. The position stops at the right edge, where
// further pixels of the line are dropped. CountPastTable: the pixels put
// with an index past the entries the file gives are counted; a whole
// table's decoding is compiled without the counting.
template <bool CountPastTable>
class RunWriter {
public:
    RunWriter(const std::array<TRGBQuad, 256>& table, unsigned tableGiven, int width, int height,
               std::uint8_t* store, std::size_t stride)
        : table_(table), given_(tableGiven), width_(width), height_(height), store_(store), stride_(stride)
    {
        for (std::size_t i = 0; i < patterns_.size(); ++i) {
            const std::uint8_t bgr[3] = {table[i].blue, table[i].green, table[i].red};
            for (std::size_t at = 0; at < kPatternBytes; ++at)
                patterns_[i][at] = bgr[at % 3];
        }
    }

    bool Inside() const { return y_ < height_; }

    // The rows from the position on, the one it stands in included unless
    // the position has reached its end.
    int RowsLeft() const { return Inside() ? height_ - y_ - (x_ >= width_ ? 1 : 0) : 0; }
    std::uint64_t PastTable() const { return pastTable_; }

    void Put(unsigned index)
    {
        if (x_ < width_) {
            if constexpr (CountPastTable)
                pastTable_ += index >= given_ ? 1 : 0;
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
        const int from = x_;
        x_ = FillRow(Row(), width_, x_, table_[index], count);
        if constexpr (CountPastTable)
            pastTable_ += index >= given_ ? static_cast<std::uint64_t>(x_ - from) : 0;
    }

    // Encoded runs of 8-bit data one after the other from pos on, up to the
    // first code that is not one: the bulk of a photograph's data, runs of
    // a pixel or two. Returns where the codes stop.
    //
    // A run of up to five pixels, away from the line's end, is one 16-byte
    // store of its colour's pattern whatever its length, and the next run
    // overwrites what went past it; a longer one is a four-byte store of
    // the colour for each pixel, whose fourth byte the next overwrites.
    // What the last run leaves past itself lies where nothing has been
    // written yet (the position only moves on), so it is made zero again.
    // Nothing is written past the line.
    std::size_t EncodedRuns8(std::span<const std::uint8_t> data, std::size_t pos)
    {
        constexpr std::size_t kShortRun = kPatternBytes / 3;
        // Byte offsets in the line and the data, held in locals: the stores
        // through byte pointers could otherwise change any member, as far as
        // the compiler knows.
        std::uint8_t* const row = Row();
        const std::uint8_t* const codes = data.data();
        const Pattern* const patterns = patterns_.data();
        const std::size_t lineEnd = 3 * static_cast<std::size_t>(width_);
        const std::size_t lastColumn = lineEnd - 3;
        // Before which a whole pattern still fits in the line (nowhere in a
        // line shorter than one), and the last code.
        const std::size_t patternsEnd = lineEnd < kPatternBytes ? 0 : lineEnd - kPatternBytes + 1;
        const std::size_t lastCode = data.size() - 2; // the caller saw one code
        std::size_t at = 3 * static_cast<std::size_t>(x_);
        std::uint64_t pastTable = 0;
        while (pos <= lastCode) {
            const std::size_t count = codes[pos];
            const unsigned index = codes[pos + 1];
            const Pattern& pattern = patterns[index];
            if (count - 1 < kShortRun && at < patternsEnd) {
                if constexpr (CountPastTable)
                    pastTable += index >= given_ ? count : 0;
                std::memcpy(row + at, pattern.data(), kPatternBytes);
                at += 3 * count;
                pos += 2;
                continue;
            }
            if (count == 0)
                break;
            pos += 2;
            std::uint32_t colour;
            std::memcpy(&colour, pattern.data(), 4);
            const std::size_t end = std::min(at + 3 * count, lineEnd);
            if constexpr (CountPastTable)
                pastTable += index >= given_ ? (end - at) / 3 : 0;
            for (; at < std::min(end, lastColumn); at += 3)
                std::memcpy(row + at, &colour, 4);
            if (at < end) {
                std::memcpy(row + at, &colour, 3);
                at += 3;
            }
        }
        std::memset(row + at, 0, std::min(kPatternBytes, lineEnd - at));
        x_ = static_cast<int>(at / 3);
        pastTable_ += pastTable;
        return pos;
    }

    // An absolute run of 8-bit indexes.
    void PutIndexes8(const std::uint8_t* indexes, int count)
    {
        const int n = std::min(count, width_ - x_);
        std::uint8_t* p = Row() + 3 * static_cast<std::size_t>(x_);
        for (int i = 0; i < n; ++i, p += 3)
            std::memcpy(p, &table_[indexes[i]], 3);
        if constexpr (CountPastTable)
            pastTable_ += static_cast<std::uint64_t>(
                std::count_if(indexes, indexes + n, [this](std::uint8_t i) { return i >= given_; }));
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

    // count pixels of colour c from column x of the row on, as far as its
    // width reaches; returns the column after them, at most the width.
    static int FillRow(std::uint8_t* row, int width, int x, TRGBQuad c, int count)
    {
        const int end = std::min(x + count, width);
        std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
        for (int i = x; i < end; ++i, p += 3)
            std::memcpy(p, &c, 3); // blue, green, red: a table entry's first three bytes
        return std::max(x, end);
    }
    void Advance(int count) { x_ = std::min(x_ + count, width_); }

    // A colour's blue, green and red five times over and the blue once more:
    // the bytes of a run of up to five pixels, in one store.
    static constexpr std::size_t kPatternBytes = 16;
    using Pattern = std::array<std::uint8_t, kPatternBytes>;

    const std::array<TRGBQuad, 256>& table_;
    unsigned given_;
    std::array<Pattern, 256> patterns_;
    int width_, height_;
    std::uint8_t* store_;
    std::size_t stride_;
    int x_ = 0, y_ = 0;
    std::uint64_t pastTable_ = 0;
};

// An absolute run of `count` pixels, its bytes padded to a 16-bit boundary.
template <class Writer>
std::size_t AbsoluteRun(std::span<const std::uint8_t> data, std::size_t pos, int count, int bitCount, Writer& out)
{
    const std::size_t bytes = bitCount == 8 ? static_cast<std::size_t>(count) : (static_cast<std::size_t>(count) + 1) / 2;
    const std::size_t end = std::min(data.size(), pos + bytes);
    if (bitCount == 8) {
        out.PutIndexes8(data.data() + pos, static_cast<int>(end - pos));
        return pos + bytes + (bytes & 1);
    }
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

template <class Writer>
void EncodedRun(int count, std::uint8_t value, int bitCount, Writer& out)
{
    if (bitCount == 8) {
        out.Fill(value, count);
        return;
    }
    const unsigned high = value >> 4u, low = value & 15u;
    for (int i = 0; i < count; ++i)
        out.Put(i & 1 ? low : high);
}

// Each decoding is a function of its own: with both inlined into one, the
// compiler inlined the whole table's runs less well (8 % more instructions
// for a photograph's data).
template <bool CountPastTable>
[[gnu::noinline]] RunLengthShortfall Decode(std::span<const std::uint8_t> data, int bitCount, const std::array<TRGBQuad, 256>& table,
                          unsigned tableGiven, int width, int height, std::uint8_t* store, std::size_t stride)
{
    RunWriter<CountPastTable> out(table, tableGiven, width, height, store, stride);
    std::size_t pos = 0;
    while (pos + 2 <= data.size() && out.Inside()) {
        if (bitCount == 8 && data[pos] != 0) {
            pos = out.EncodedRuns8(data, pos);
            continue;
        }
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
            return {0, out.PastTable()};
        case Delta:
            if (pos + 2 > data.size())
                return {out.RowsLeft(), out.PastTable()};
            out.Move(data[pos], data[pos + 1]);
            pos += 2;
            break;
        default:
            pos = AbsoluteRun(data, pos, value, bitCount, out);
            break;
        }
    }
    return {out.RowsLeft(), out.PastTable()};
}

} // namespace

RunLengthShortfall DecodeRunLength(std::span<const std::uint8_t> data, int bitCount,
                                   const std::array<TRGBQuad, 256>& table, int tableGiven, int width, int height,
                                   std::uint8_t* store, std::size_t stride)
{
    const auto given = static_cast<unsigned>(std::max(tableGiven, 0));
    if (given >= 1u << bitCount)
        return Decode<false>(data, bitCount, table, given, width, height, store, stride);
    return Decode<true>(data, bitCount, table, given, width, height, store, stride);
}

} // namespace ruvelt
