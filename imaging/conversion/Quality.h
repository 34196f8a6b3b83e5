#pragma once

#include <cstdint>
#include <string_view>

namespace ruvelt {

// The quality byte of a quality text: the text read as an integer
// (StrToInt, with its failure), of which only the low 8 bits count, as an
// unsigned number. No range test: libjpeg itself takes 0 as 1 and anything
// above 100 as 100.
std::uint8_t QualityByte(std::string_view qualityText);

// The quality libjpeg encodes at for a quality byte: 0 is taken as 1 and
// anything above 100 as 100.
int EncoderQuality(std::uint8_t qualityByte);

} // namespace ruvelt
