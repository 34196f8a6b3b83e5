#pragma once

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

// What the bitmap reader made up for a file that holds less than its header
// promises: the reader converts such a file as the window does, the rows
// the file does not reach black, and this says how much of the picture that
// is.
struct BitmapShortfall {
    int rows = 0;        // the picture's height
    int missingRows = 0; // rows the file holds only part of, or nothing of

    bool Incomplete() const { return missingRows > 0; }
};

struct EncodeSettings {
    std::uint8_t qualityByte = 100;
    // An incomplete picture is not encoded: the result has no stream.
    bool refuseIncomplete = false;
    // The source's resolution becomes the JFIF density and an embedded
    // colour profile an ICC profile; off, the stream is the window's.
    bool keepMetadata = false;
    // The threads one picture may be encoded on (imaging/jpeg/JpegEncoder.h):
    // the same bytes on any number.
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
