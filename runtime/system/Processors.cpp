#include "runtime/system/Processors.h"

#include "runtime/system/Native.h"

#include <algorithm>
#include <thread>

namespace ruvelt::system {

unsigned ProcessorsAvailable()
{
    if (const unsigned held = ProcessorsHeld())
        return held;
    return std::max(std::thread::hardware_concurrency(), 1u);
}

} // namespace ruvelt::system
