#pragma once

#include "runtime/FileWrite.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace ruvelt {

// The whole conversion, in this order: read the source with the bitmap
// reader, turn the quality text into the encoder's quality, encode the
// picture as a progressive JPEG in memory, then create the target and write
// the stream to it. Any failure is thrown with the program's own message,
// and then no target has been created or changed.
void ConvertBitmapFile(const std::string& sourceFileName, std::string_view qualityText,
                       const std::string& targetFileName);

// The same for one target of a batch: the stream is written into group, and
// the target takes its place when the group commits, which done reports. A
// failure up to the writing is thrown at once. Returns the bytes written.
std::size_t ConvertBitmapFile(const std::string& sourceFileName, std::string_view qualityText,
                       const std::string& targetFileName, TargetGroup& group, TargetGroup::Done done);

} // namespace ruvelt
