#include "runtime/IntegerReading.h"

#include "runtime/Exception.h"

#include <gtest/gtest.h>

#include <climits>

using namespace ruvelt;

TEST(StrToInt, ReadsDecimalAndHexadecimalNumbersAfterLeadingSpaces)
{
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"100", 100},
        {"0", 0},
        {"-0", 0},
        {"+0", 0},
        {"+7", 7},
        {"007", 7},
        {"-99", -99},
        {" 50", 50},
        {"    -1", -1},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"000000000000002147483647", INT_MAX}, // leading zeros do not count toward the range
        {"$FF", 255},
        {"$ff", 255},
        {"x10", 16},
        {"X10", 16},
        {"0x10", 16},
        {"0XaB", 171},
        {" $1", 1},
        {"$7FFFFFFF", INT_MAX},
        {"$80000000", INT_MIN}, // eight digits are a 32-bit pattern
        {"$FFFFFFFF", -1},
        {"0x00000000", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrToInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(StrToInt, RefusesAnyOtherTextNamingItUnchanged)
{
    const char* texts[] = {
        "",          // empty
        " ",         // spaces only
        "50 ",       // a trailing space
        "\t5",       // other blanks do not lead
        "5\n",
        "5.5",
        "abc",
        "1e3",
        "-",         // a lone sign
        "+",
        "- 5",       // a space after the sign
        "--5",
        "2147483648",  // beyond the signed 32-bit range
        "-2147483649",
        "99999999999999999999999",
        "$",         // a prefix without digits
        "x",
        "0x",
        "-$1",       // no sign before a hexadecimal number
        "+x1",
        "-0x10",
        "$ 1",
        "$1G",
        "$123456789", // nine digits
        "0x1 ",
        "\xEF\xBC\x95", // a full-width digit five
    };
    for (const char* text : texts) {
        try {
            StrToInt(text);
            ADD_FAILURE() << "read \"" << text << "\" as an integer";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("'") + text + "' is not a valid integer value");
        }
    }
}
