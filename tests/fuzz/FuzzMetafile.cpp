/*
 * Loads each fuzz input as a metafile and draws it, doing nothing between load and draw.
 */
#include "imaging/Metafile.h"
#include "tests/fuzz/FuzzInput.h"

using namespace ruvelt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::LoadAndDraw<TMetafile>(data, size, [](const TMetafile&) {});
    return 0;
}
