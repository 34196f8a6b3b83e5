/*
 * Serialises Windows and enhanced metafiles for tests. Each writer gathers encoded records in
 * records_ through Record, which packs a list of integers, or RecordBytes, which takes raw
 * parameters; both return the writer so calls chain. Finish is const: it copies the records, adds
 * the end record when asked and puts the headers in front, all worked out from the records, so it
 * can be called any number of times. The free functions build parameter payloads: a packed bitmap,
 * a 2 x 2 sample, float bits and UTF-16 text.
 */
#include "tests/support/MetafileWriter.h"

#include <bit>
#include <cstring>
#include <string>

namespace ruvelt::test {

WmfWriter::WmfWriter(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
                     std::uint16_t unitsPerInch, std::uint16_t objectCount)
    : bounds_{left, top, right, bottom}, unitsPerInch_(unitsPerInch), objectCount_(objectCount)
{
}

WmfWriter& WmfWriter::Record(std::uint16_t function, std::initializer_list<int> words)
{
    Bytes params;
    for (const int w : words)
        Put16(params, static_cast<std::uint32_t>(w) & 0xFFFF);
    return RecordBytes(function, params);
}

WmfWriter& WmfWriter::RecordBytes(std::uint16_t function, const Bytes& params)
{
    Bytes padded = params;
    if (padded.size() % 2)
        padded.push_back(0);
    // The size counts 16-bit words, including the 4-byte size and 2-byte function (3 words): 4
    // parameter bytes give 5.
    Put32(records_, static_cast<std::uint32_t>(3 + padded.size() / 2));
    Put16(records_, function);
    records_.insert(records_.end(), padded.begin(), padded.end());
    return *this;
}

Bytes WmfWriter::Finish(bool endRecord) const
{
    Bytes out;
    // The placeable header: key, a zero handle, the bounds, units per inch and a zero reserved
    // field.
    Put32(out, 0x9AC6CDD7);
    Put16(out, 0);
    for (const std::int16_t b : bounds_)
        Put16(out, static_cast<std::uint16_t>(b));
    Put16(out, unitsPerInch_);
    Put32(out, 0);
    std::uint16_t sum = 0;
    // The checksum is the XOR of the ten words before it (20 bytes).
    for (std::size_t i = 0; i < 20; i += 2)
        sum ^= static_cast<std::uint16_t>(out[i] | out[i + 1] << 8);
    Put16(out, sum);

    Bytes records = records_;
    if (endRecord) {
        Put32(records, 3);
        Put16(records, META_EOF);
    }
    Put16(out, 1); // in memory
    Put16(out, 9); // header words
    Put16(out, 0x0300);
    // The size in words counts the 9-word metafile header and the records, not the placeable
    // header. One record with 4 parameter bytes plus the end record is 16 bytes, giving 17.
    Put32(out, static_cast<std::uint32_t>(9 + records.size() / 2));
    Put16(out, objectCount_);
    Put32(out, 0);
    Put16(out, 0);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

EmfWriter::EmfWriter(const EmfHeaderSpec& header) : header_(header) {}

EmfWriter& EmfWriter::Record(std::uint32_t type, std::initializer_list<std::int32_t> values)
{
    Bytes params;
    for (const std::int32_t v : values)
        Put32(params, static_cast<std::uint32_t>(v));
    return RecordBytes(type, params);
}

EmfWriter& EmfWriter::RecordBytes(std::uint32_t type, const Bytes& params)
{
    // EMF records are padded to a multiple of four bytes.
    Bytes padded = params;
    while (padded.size() % 4)
        padded.push_back(0);
    Put32(records_, type);
    // The size counts the 8 bytes of type and size too.
    Put32(records_, static_cast<std::uint32_t>(8 + padded.size()));
    records_.insert(records_.end(), padded.begin(), padded.end());
    // count_ starts at 1, so the header record is part of the total.
    ++count_;
    return *this;
}

Bytes EmfWriter::Finish(bool eofRecord) const
{
    Bytes records = records_;
    if (eofRecord) {
        // The 20-byte end record: no palette entries, their offset 0x10, and its own size repeated
        // last.
        Put32(records, EMR_EOF);
        Put32(records, 20);
        Put32(records, 0); // palette entries
        Put32(records, 0x10);
        Put32(records, 20);
    }
    Bytes description;
    PutUtf16(description, header_.description);
    while (description.size() % 4)
        description.push_back(0);
    // The header record grows by the padded description: 108 plus "ab" (4 bytes) gives 112.
    const std::uint32_t headerSize = header_.headerSize + static_cast<std::uint32_t>(description.size());
    Bytes out;
    Put32(out, EMR_HEADER);
    Put32(out, headerSize);
    for (const std::int32_t v : header_.bounds)
        Put32(out, static_cast<std::uint32_t>(v));
    for (const std::int32_t v : header_.frame)
        Put32(out, static_cast<std::uint32_t>(v));
    Put32(out, 0x464D4520);
    Put32(out, 0x10000);
    // The file's total bytes, then the record count with the end record if one was added.
    Put32(out, static_cast<std::uint32_t>(headerSize + records.size()));
    Put32(out, count_ + (eofRecord ? 1 : 0));
    Put16(out, header_.handles);
    Put16(out, 0);
    // The description's length is in UTF-16 units; it starts at offset headerSize, right after the
    // header's fields, or 0 when empty.
    Put32(out, static_cast<std::uint32_t>(header_.description.size()));
    Put32(out, header_.description.empty() ? 0 : header_.headerSize);
    Put32(out, 0); // palette entries
    for (const std::int32_t v : header_.devicePixels)
        Put32(out, static_cast<std::uint32_t>(v));
    for (const std::int32_t v : header_.deviceMicrometres)
        Put32(out, static_cast<std::uint32_t>((v + 500) / 1000)); // millimetres
    // With headerSize 88 the record ends after the millimetres; at 108 or more the pixel format,
    // OpenGL flag and micrometre size follow, 20 bytes.
    if (header_.headerSize >= 108) {
        Put32(out, 0); // no pixel format
        Put32(out, 0);
        Put32(out, 0); // not OpenGL
        for (const std::int32_t v : header_.deviceMicrometres)
            Put32(out, static_cast<std::uint32_t>(v));
    }
    out.insert(out.end(), description.begin(), description.end());
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

Bytes PackedDib(const BmpSpec& plan)
{
    const Bytes file = WriteBmp(plan);
    // Drops the 14-byte file header.
    return Bytes(file.begin() + 14, file.end());
}

Bytes Dib2x2()
{
    return PackedDib({.width = 2, .height = 2, .pixels = PackRows(2, 2, 24, false, [](int x, int y) {
                          // Indexed by row, then column.
                          static const std::uint32_t colours[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}};
                          return colours[y][x];
                      })});
}

void PutFloat(Bytes& out, float value)
{
    // The float's bit pattern, written like any 32-bit value.
    Put32(out, std::bit_cast<std::uint32_t>(value));
}

void PutUtf16(Bytes& out, const std::u16string& text)
{
    // Each UTF-16 unit as two bytes, with no terminator added.
    for (const char16_t c : text)
        Put16(out, c);
}

} // namespace ruvelt::test
