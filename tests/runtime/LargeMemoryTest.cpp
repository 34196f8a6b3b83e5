/*
 * Checks the large-memory mapping functions. A mapping must be zero-filled, writable in full and
 * start on a 2 MiB boundary. Impossible sizes must yield null. Discarding a range must zero only
 * the whole 2 MiB pages inside it, plus the short tail when the range reaches the end. Mapping
 * pairs each MapLargeMemory with an UnmapLargeMemory of the same size when it leaves scope, and
 * FirstOther scans a byte range for the first value that differs.
 */
#include "runtime/LargeMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using namespace ruvelt;

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The first byte in [from, to) that is not value, or to.
std::size_t FirstOther(const std::uint8_t* memory, std::size_t from, std::size_t to, std::uint8_t value)
{
    // An empty range (from >= to) returns to at once, so callers can pass ranges such as [0, 0)
    // and get a match.
    for (std::size_t i = from; i < to; ++i)
        if (memory[i] != value)
            return i;
    return to;
}

class Mapping {
public:
    // The size is kept because unmapping needs it back; a failed map leaves memory_ null, which
    // the tests using a Mapping assert before writing.
    explicit Mapping(std::size_t size) : size_(size), memory_(static_cast<std::uint8_t*>(MapLargeMemory(size))) {}
    ~Mapping() { UnmapLargeMemory(memory_, size_); }
    // Copies are deleted so each mapping is unmapped by one object only.
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    std::uint8_t* Data() const { return memory_; }
    std::size_t Size() const { return size_; }

private:
    std::size_t size_;
    std::uint8_t* memory_;
};

} // namespace

TEST(LargeMemory, IsZeroFilledAndStartsOnAHugePageBoundary)
{
    // 9 MiB plus 123 bytes is no multiple of 4096, so the zero and write checks also cover a
    // partly used last page.
    const Mapping mapping(9 * kMiB + 123);
    ASSERT_NE(mapping.Data(), nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(mapping.Data()) % (2 * kMiB), 0u);
    EXPECT_EQ(FirstOther(mapping.Data(), 0, mapping.Size(), 0), mapping.Size());
    // Every byte is ours to write.
    std::memset(mapping.Data(), 0x5A, mapping.Size());
    EXPECT_EQ(FirstOther(mapping.Data(), 0, mapping.Size(), 0x5A), mapping.Size());
}

TEST(LargeMemory, RefusesWhatCannotBeHad)
{
    EXPECT_EQ(MapLargeMemory(0), nullptr);
    EXPECT_EQ(MapLargeMemory(SIZE_MAX - 4096), nullptr);
}

TEST(LargeMemory, DiscardsOnlyTheWholeHugePagesInside)
{
    // 9 kMiB: four huge pages and a tail of 1 kMiB, which the end closes.
    struct Case {
        std::size_t offset, length;
        std::size_t zeroFrom, zeroTo; // what reads as zero afterwards
        const char* what;
    } cases[] = {
        {1 * kMiB, 6 * kMiB + kMiB / 2, 2 * kMiB, 6 * kMiB, "rounded inward at both ends"},
        {2 * kMiB, 2 * kMiB, 2 * kMiB, 4 * kMiB, "exactly one page"},
        {3 * kMiB, kMiB, 0, 0, "within one page: nothing"},
        {7 * kMiB, 2 * kMiB, 8 * kMiB, 9 * kMiB, "up to the end: the tail goes too"},
        {7 * kMiB, 100 * kMiB, 8 * kMiB, 9 * kMiB, "past the end: cut at the end"},
        {0, 9 * kMiB, 0, 9 * kMiB, "all of it"},
        {9 * kMiB, kMiB, 0, 0, "after the end: nothing"},
    };
    // Each case gets a fresh mapping filled with 0xC3, so untouched bytes are told apart from
    // discarded ones, which read back as zero.
    for (const Case& c : cases) {
        const Mapping mapping(9 * kMiB);
        ASSERT_NE(mapping.Data(), nullptr);
        std::memset(mapping.Data(), 0xC3, mapping.Size());
        DiscardLargeMemory(mapping.Data(), mapping.Size(), c.offset, c.length);
        const std::uint8_t* bytes = mapping.Data();
        // The three checks split the mapping at zeroFrom and zeroTo: before and after must still
        // hold 0xC3, between must be zero; a case with zeroFrom = zeroTo = 0 thus demands the
        // whole mapping unchanged.
        EXPECT_EQ(FirstOther(bytes, 0, c.zeroFrom, 0xC3), c.zeroFrom) << c.what;
        EXPECT_EQ(FirstOther(bytes, c.zeroFrom, c.zeroTo, 0), c.zeroTo) << c.what;
        EXPECT_EQ(FirstOther(bytes, c.zeroTo, mapping.Size(), 0xC3), mapping.Size()) << c.what;
    }
}
