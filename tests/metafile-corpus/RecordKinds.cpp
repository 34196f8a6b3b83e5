// metafile_record_kinds FILE...: for each metafile, its kind and how many
// records of each type it holds, by the type's number; for finding out which
// records a writer uses.

#include "tests/support/TempDir.h"

#include <cstdint>
#include <cstdio>
#include <map>

namespace {

using ruvelt::test::Bytes;

std::uint32_t U32(const Bytes& b, std::size_t at)
{
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

std::uint16_t U16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

bool IsEnhanced(const Bytes& b) { return b.size() > 100 && U32(b, 0) == 1 && U32(b, 40) == 0x464D4520; }

// Enhanced records: type, size in bytes; the walk ends at the end-of-file record.
std::map<std::uint32_t, int> EnhancedKinds(const Bytes& b)
{
    std::map<std::uint32_t, int> kinds;
    for (std::size_t at = 0; at + 8 <= b.size();) {
        const std::uint32_t type = U32(b, at), size = U32(b, at + 4);
        ++kinds[type];
        if (type == 14 || size < 8)
            break;
        at += size;
    }
    return kinds;
}

// Windows records after the placeable and standard headers: size in words,
// then the function; the walk ends at the end record (function 0).
std::map<std::uint32_t, int> WindowsKinds(const Bytes& b)
{
    std::map<std::uint32_t, int> kinds;
    const std::size_t start = (b.size() >= 22 && U32(b, 0) == 0x9AC6CDD7) ? 22 : 0;
    if (start + 18 > b.size())
        return kinds;
    for (std::size_t at = start + 2 * std::size_t{U16(b, start + 2)}; at + 6 <= b.size();) {
        const std::uint32_t size = U32(b, at), function = U16(b, at + 4);
        ++kinds[function];
        if (function == 0 || size < 3)
            break;
        at += 2 * std::size_t{size};
    }
    return kinds;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const Bytes bytes = ruvelt::test::ReadFileBytes(argv[i]);
        const bool enhanced = IsEnhanced(bytes);
        std::printf("%s (%s):", argv[i], enhanced ? "EMF" : "WMF");
        for (const auto& [type, count] : enhanced ? EnhancedKinds(bytes) : WindowsKinds(bytes))
            std::printf(enhanced ? " %u x%d" : " 0x%04X x%d", type, count);
        std::printf("\n");
    }
    return 0;
}
