/*
 * Checks that QualityByte agrees with StrToInt on any text: the same low byte when the text reads
 * as an integer, otherwise an EConvertError from both; any disagreement aborts.
 */
#include "imaging/Quality.h"
#include "runtime/Exception.h"
#include "runtime/IntegerReading.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace ruvelt;

// The quality byte is the integer's low byte whenever the text reads as one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const std::int32_t value = StrToInt(text);
        if (QualityByte(text) != static_cast<std::uint8_t>(static_cast<std::uint32_t>(value)))
            std::abort();
    } catch (const EConvertError& e) {
        // The error must quote the text exactly, so a wrong message is a finding as well.
        if (e.Message() != "'" + std::string(text) + "' is not a valid integer value")
            std::abort();
        try {
            QualityByte(text);
            std::abort();
        } catch (const EConvertError&) {
        }
    }
    return 0;
}
