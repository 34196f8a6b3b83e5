/*
 * Reads a quality text into a byte, and clamps that byte to the encoder's range of 1 to 100.
 */
#include "imaging/conversion/Quality.h"

#include "runtime/IntegerReading.h"

namespace ruvelt {

std::uint8_t QualityByte(std::string_view qualityText)
{
    // Text of -1 gives 255, and 300 gives 44.
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(StrToInt(qualityText)) & 0xFF);
}

int EncoderQuality(std::uint8_t qualityByte)
{
    return qualityByte == 0 ? 1 : qualityByte > 100 ? 100 : qualityByte;
}

} // namespace ruvelt
