#pragma once

#include "imaging/bitmap/BitmapShortfall.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ruvelt {

class TStream;

// The whole conversion, in this order: read the source with the bitmap
// reader, turn the quality text into the encoder's quality, encode the
// picture as a progressive JPEG in memory, then create the target and write
// the stream to it. Any failure is thrown with the program's own message,
// and then no target has been created or changed.
void ConvertBitmapFile(const std::string& sourceFileName, std::string_view qualityText,
                       const std::string& targetFileName);

struct EncodeSettings {
    std::uint8_t qualityByte = 100;
    // An incomplete picture is not encoded: the result has no stream.
    bool refuseIncomplete = false;
    // The source's resolution becomes the JFIF density and an embedded
    // colour profile an ICC profile; off, the stream is the window's.
    bool keepMetadata = false;
    // The threads one picture may be encoded on (imaging/jpeg/JpegEncoder.h):
    // the same bytes on any number. With more than one, a 24-bit file's
    // rows are read from it by those threads as they encode them.
    unsigned workers = 1;
};

// What of the source's metadata the stream carries.
struct KeptMetadata {
    // The JFIF density: pixels per metre as dots per inch when they round
    // to a whole number of them and back, else per centimetre; none when
    // the header gives no resolution or one that does not fit.
    enum class Unit { None, PerInch, PerCentimetre };
    Unit unit = Unit::None;
    int x = 0, y = 0;
    // A version 5 header's profile: embedded (written as ICC_PROFILE
    // markers), linked to a file that is not opened, or reaching past the
    // file's end; neither of the last two is written.
    enum class Profile { None, Embedded, Linked, Outside };
    Profile profile = Profile::None;
    std::string linkedName;
};

struct EncodedBitmap {
    std::vector<std::uint8_t> stream; // empty when refused
    BitmapShortfall shortfall;
    bool refused = false; // incomplete, and the settings refuse that
    KeptMetadata metadata; // with keepMetadata only
};

// The conversion's steps before the target, for a quality already read:
// the JPEG stream of a bitmap file, or of a bitmap in a stream, with the
// failures of the reader and the encoder, and what the file lacked.
EncodedBitmap EncodeBitmapFile(const std::string& sourceFileName, const EncodeSettings& settings);
EncodedBitmap EncodeBitmapStream(TStream& source, const EncodeSettings& settings);

} // namespace ruvelt
