#pragma once

// The reader's failure table: files that each break one rule of the bitmap
// format, with the failure each must end in. The reader's own tests and the
// converter's (which must say why for each) run the same table.

#include "imaging/bitmap/DibTypes.h"
#include "tests/support/BmpWriter.h"

#include <algorithm>
#include <array>
#include <climits>
#include <initializer_list>
#include <string>
#include <vector>

namespace ruvelt::test {

enum class Kind { Read, Invalid };

inline const char* MessageOf(Kind kind)
{
    switch (kind) {
    case Kind::Read: return "Stream read error";
    case Kind::Invalid: return "Bitmap image is not valid";
    }
    return "";
}

struct FailureCase {
    std::string name;
    Bytes file;
    Kind kind;
};

namespace failure_cases {

// The faults are made in small pictures of 4 x 2 pixels, every pixel byte
// 0x11 and every entry of a full colour table grey 9.
inline std::vector<Rgb> GreyTable(int bitCount)
{
    if (bitCount < 1 || bitCount > 8)
        return {};
    return std::vector<Rgb>(std::size_t(1) << bitCount, Rgb{9, 9, 9});
}

inline Bytes SmallRows(int height, int bitCount)
{
    return FilledRows(4, height, std::max(bitCount, 1), 0x11);
}

inline const std::array<std::uint32_t, 3> kMasks565{0xF800, 0x07E0, 0x001F};

inline Bytes Cut(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

inline Bytes Patched(Bytes bytes, std::size_t at, std::initializer_list<std::uint8_t> values)
{
    for (std::uint8_t v : values)
        bytes[at++] = v;
    return bytes;
}

} // namespace failure_cases

inline std::vector<FailureCase> FailureCases()
{
    using namespace failure_cases;
    const BmpSpec plain{.width = 4, .height = 2, .pixels = SmallRows(2, 24)};
    const BmpSpec indexed{.width = 4, .height = 2, .bitCount = 8, .colorTable = GreyTable(8), .pixels = SmallRows(2, 8)};
    const BmpSpec fields{.width = 4, .height = 2, .bitCount = 16, .compression = BI_BITFIELDS, .pixels = SmallRows(2, 16)};
    const Bytes good = WriteBmp(plain);
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, 0x00,
                  0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    jpeg.resize(200, 0x10);

    BmpSpec planes2 = plain;
    planes2.planes = 2;
    BmpSpec planes0 = plain;
    planes0.planes = 0;
    BmpSpec os2 = indexed;
    os2.headerSize = 12;
    BmpSpec v5 = plain;
    v5.headerSize = 124;
    BmpSpec manyColors = indexed;
    manyColors.colorsUsed = 1000; // the file holds 100 entries, the reader takes 256
    manyColors.colorTable.resize(100);
    manyColors.pixels.clear();
    BmpSpec fields565 = fields;
    fields565.masks = kMasks565;

    std::vector<FailureCase> cases = {
        {"file of 10 bytes", Cut(good, 10), Kind::Read},
        {"file header only", Cut(good, 14), Kind::Read},
        {"file ends within the header size", Cut(good, 16), Kind::Read},
        {"file ends within a 40-byte header", Cut(good, 30), Kind::Read},
        {"file ends within a 124-byte header", Cut(WriteBmp(v5), 14 + 100), Kind::Read},
        {"file ends within a core header", Cut(WriteBmp(os2), 14 + 8), Kind::Read},
        {"not BM", Patched(good, 1, {'A'}), Kind::Invalid},
        {"a JPEG file", jpeg, Kind::Invalid},
        {"header size 0", Patched(good, 14, {0, 0, 0, 0}), Kind::Invalid},
        {"header size 16", Patched(good, 14, {16, 0, 0, 0}), Kind::Invalid},
        {"header size 39", Patched(good, 14, {39, 0, 0, 0}), Kind::Invalid},
        {"header size past the end of the file", Patched(good, 14, {0xFF, 0xFF, 0xFF, 0x7F}), Kind::Read},
        {"planes 2", WriteBmp(planes2), Kind::Invalid},
        {"planes 0", WriteBmp(planes0), Kind::Invalid},
        {"file ends within the masks", Cut(WriteBmp(fields565), 14 + 40 + 5), Kind::Read},
        {"file ends within the colour table", Cut(WriteBmp(indexed), 14 + 40 + 4 * 100 + 2), Kind::Read},
        {"file ends within a 3-byte colour table", Cut(WriteBmp(os2), 14 + 12 + 3 * 100 + 1), Kind::Read},
        {"file ends before 256 of 1000 colours", WriteBmp(manyColors), Kind::Read},
    };

    struct Combo {
        const char* name;
        int bits;
        std::uint32_t compression;
        int height = 2;
    } combos[] = {
        {"24-bit with bit fields", 24, BI_BITFIELDS},
        {"8-bit with bit fields", 8, BI_BITFIELDS},
        {"RLE8 at 4 bits", 4, BI_RLE8},
        {"RLE4 at 8 bits", 8, BI_RLE4},
        {"RLE8 at 24 bits", 24, BI_RLE8},
        {"RLE8 top-down", 8, BI_RLE8, -2},
        {"RLE4 top-down", 4, BI_RLE4, -2},
        {"compression 4 (JPEG)", 24, 4},
        {"compression 5 (PNG)", 24, 5},
        {"compression 6", 32, 6},
        {"compression 1000", 24, 1000},
        {"0 bits", 0, BI_RGB},
        {"2 bits", 2, BI_RGB},
        {"3 bits", 3, BI_RGB},
        {"15 bits", 15, BI_RGB},
        {"64 bits", 64, BI_RGB},
    };
    for (const Combo& c : combos)
        cases.push_back({c.name,
                         WriteBmp({.width = 4, .height = c.height, .bitCount = c.bits, .compression = c.compression,
                                   .colorTable = GreyTable(c.bits), .masks = kMasks565, .pixels = SmallRows(c.height, c.bits)}),
                         Kind::Invalid});

    // Bit fields whose masks are neither after the header nor wholly in it.
    BmpSpec between = fields;
    between.headerSize = 44;
    cases.push_back({"bit fields with a 44-byte header", WriteBmp(between), Kind::Invalid});

    struct Size {
        const char* name;
        int width, height;
    } sizes[] = {
        {"width 0", 0, 2}, {"width -4", -4, 2}, {"height 0", 4, 0}, {"height INT_MIN", 4, INT_MIN},
    };
    for (const Size& s : sizes) // sizes with no pixels to give
        cases.push_back({s.name, WriteBmp({.width = s.width, .height = s.height}), Kind::Invalid});

    BmpSpec intoHeader = plain;
    intoHeader.pixelOffset = 30;
    cases.push_back({"pixel offset inside the info header", WriteBmp(intoHeader), Kind::Invalid});
    BmpSpec intoMasks = fields565;
    intoMasks.pixelOffset = 14 + 40 + 8;
    cases.push_back({"pixel offset inside the masks", WriteBmp(intoMasks), Kind::Invalid});

    // More than the address space: the size is computed without wrapping,
    // and a store that cannot be made is a picture the system refuses.
    cases.push_back({"2147483647 x 2147483647 at 32 bits", WriteBmp({.width = INT_MAX, .height = INT_MAX, .bitCount = 32}), Kind::Invalid});
    return cases;
}

} // namespace ruvelt::test
