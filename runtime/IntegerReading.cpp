/*
 * StrToInt skips leading spaces, lets HexPrefixLength choose between ReadHex and ReadDecimal, and
 * raises on any empty result, so each helper only reports whether the rest of the text is one
 * whole number.
 */
#include "runtime/IntegerReading.h"

#include "runtime/Exception.h"

#include <optional>

namespace ruvelt {

namespace {

std::optional<unsigned> HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

// The length of the hexadecimal prefix that digits starts with, 0 if none.
std::size_t HexPrefixLength(std::string_view digits)
{
    // A lone "$", "x" or "X" is one character of prefix; "0x" is tested after them, and a "0"
    // without an x falls through to the decimal reader.
    if (digits.starts_with('$') || digits.starts_with('x') || digits.starts_with('X'))
        return 1;
    if (digits.starts_with("0x") || digits.starts_with("0X"))
        return 2;
    return 0;
}

std::optional<std::int32_t> ReadHex(std::string_view digits)
{
    // Eight digits fill 32 bits, so no shift loses a bit; "FFFFFFFF" comes out as -1 through the
    // cast, and a prefix with no digits after it fails here.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        const auto digit = HexDigit(c);
        if (!digit)
            return std::nullopt;
        value = value << 4 | *digit;
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> ReadDecimal(std::string_view text)
{
    bool negative = false;
    if (text.starts_with('+') || text.starts_with('-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    // Counting in 64 bits with the limit checked at every digit cannot
    // overflow, however many digits follow.
    const std::int64_t limit = negative ? std::int64_t{INT32_MAX} + 1 : INT32_MAX;
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

} // namespace

std::int32_t StrToInt(std::string_view text)
{
    std::string_view number = text;
    while (number.starts_with(' '))
        number.remove_prefix(1);
    const std::size_t hexPrefix = HexPrefixLength(number);
    const auto value = hexPrefix ? ReadHex(number.substr(hexPrefix)) : ReadDecimal(number);
    // The failure quotes the text as given, leading spaces included.
    if (!value)
        Raise(Failure::NotAnInteger, {text});
    return *value;
}

} // namespace ruvelt
