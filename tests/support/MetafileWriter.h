#pragma once

// Builds metafiles record by record: a placeable Windows metafile, or an
// enhanced metafile with its header, so each test shows the records it is
// about.

#include "imaging/metafile/MetafileRecordTypes.h"
#include "tests/support/BmpWriter.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace ruvelt::test {

// A Windows metafile behind a placeable header.
class WmfWriter {
public:
    WmfWriter(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom,
              std::uint16_t unitsPerInch = 1440, std::uint16_t objectCount = 8);

    // A record of 16-bit words after the function, in the order the record
    // stores them (GDI's arguments last first).
    WmfWriter& Record(std::uint16_t function, std::initializer_list<int> words);
    // A record whose parameters are the given bytes (padded to a word).
    WmfWriter& RecordBytes(std::uint16_t function, const Bytes& params);

    // The placeable header (its checksum right), the metafile header, the
    // records and, unless told not to, the end record.
    Bytes Finish(bool endRecord = true) const;

private:
    std::int16_t bounds_[4];
    std::uint16_t unitsPerInch_, objectCount_;
    Bytes records_;
};

// The default: a reference device of 96 pixels per inch whose 96 x 96
// pixels from the origin are the picture frame, an inch square.
struct EmfHeaderSpec {
    std::int32_t bounds[4] = {0, 0, 95, 95};     // reference device pixels, inclusive
    std::int32_t frame[4] = {0, 0, 2539, 2539};  // hundredths of a millimetre, inclusive
    std::int32_t devicePixels[2] = {1920, 1080};
    std::int32_t deviceMicrometres[2] = {508000, 285750};
    std::uint16_t handles = 8;
    std::uint32_t headerSize = 108;              // 88 leaves out the micrometres
    // Written straight after the header's fields, inside the header record,
    // which then is longer than headerSize.
    std::u16string description;
};

// An enhanced metafile.
class EmfWriter {
public:
    explicit EmfWriter(const EmfHeaderSpec& header = {});

    // A record of 32-bit values after the type and size.
    EmfWriter& Record(std::uint32_t type, std::initializer_list<std::int32_t> values);
    // A record whose content after the type and size is params (padded to four bytes).
    EmfWriter& RecordBytes(std::uint32_t type, const Bytes& params);

    Bytes Finish(bool eofRecord = true) const;

private:
    EmfHeaderSpec header_;
    Bytes records_;
    std::uint32_t count_ = 1;
};

// A bitmap without its 14-byte file header, as metafile records carry one.
Bytes PackedDib(const BmpSpec& plan);
// A packed 2 x 2 24-bit bitmap: red, green on top; blue, white below (stored bottom-up).
Bytes Dib2x2();
void PutFloat(Bytes& out, float value);
void PutUtf16(Bytes& out, const std::u16string& text);

} // namespace ruvelt::test
