#pragma once

#include <cstdint>
#include <string_view>

namespace ruvelt {

// Reads a whole text as one 32-bit integer: leading spaces, then a decimal
// number with an optional sign, or a hexadecimal one after "$", "x", "X",
// "0x" or "0X" (up to eight digits, taken as a bit pattern, no sign), and
// nothing after the last digit. Anything else fails with EConvertError
// "'TEXT' is not a valid integer value", TEXT unchanged.
std::int32_t StrToInt(std::string_view text);

} // namespace ruvelt
