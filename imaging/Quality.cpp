/*
 * Reads quality text as an integer and keeps its low eight bits: 300 gives 44.
 */
#include "imaging/Quality.h"

#include "runtime/IntegerReading.h"

namespace ruvelt {

std::uint8_t QualityByte(std::string_view qualityText)
{
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(StrToInt(qualityText)) & 0xFF);
}

} // namespace ruvelt
