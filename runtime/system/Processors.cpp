/*
 * Combines the processors the process is held to, or else the machine's count, with any CPU quota.
 */
#include "runtime/system/Processors.h"

#include "runtime/system/Native.h"

#include <algorithm>
#include <thread>

namespace ruvelt::system {

unsigned ProcessorsAvailable()
{
    const unsigned held = ProcessorsHeld();
    // hardware_concurrency may report 0; at least one is kept.
    const unsigned processors = held ? held : std::max(std::thread::hardware_concurrency(), 1u);
    const unsigned quota = ProcessorsQuota();
    return quota ? std::min(processors, quota) : processors;
}

} // namespace ruvelt::system
