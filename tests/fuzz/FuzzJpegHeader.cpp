/*
 * libFuzzer entry that hands each input to the JpegHeader target.
 */
#include "tests/fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ruvelt::fuzz::JpegHeader({data, size});
    return 0;
}
