#include "imaging/JPEGImage.h"
#include "tests/fuzz/FuzzInput.h"

using namespace ruvelt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::LoadAndDraw<TJPEGImage>(data, size, [](const TJPEGImage&) {});
    return 0;
}
