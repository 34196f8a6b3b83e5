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

// The conversion's steps before the target: the JPEG stream of a bitmap
// file, or of a bitmap in a stream, with the same failures; workers as the
// encoder takes them (imaging/jpeg/JpegEncoder.h).
std::vector<std::uint8_t> EncodeBitmapFile(const std::string& sourceFileName, std::string_view qualityText,
                                           unsigned workers = 1);
std::vector<std::uint8_t> EncodeBitmapStream(TStream& source, std::string_view qualityText, unsigned workers = 1);

} // namespace ruvelt
