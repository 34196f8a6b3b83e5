#include "runtime/LargeMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using namespace ruvelt;

namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

// The first byte in [from, to) that is not value, or to.
std::size_t FirstOther(const std::uint8_t* memory, std::size_t from, std::size_t to, std::uint8_t value)
{
    for (std::size_t i = from; i < to; ++i)
        if (memory[i] != value)
            return i;
    return to;
}

class Mapping {
public:
    explicit Mapping(std::size_t size) : size_(size), memory_(static_cast<std::uint8_t*>(MapLargeMemory(size))) {}
    ~Mapping() { UnmapLargeMemory(memory_, size_); }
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
    const Mapping mapping(9 * MiB + 123);
    ASSERT_NE(mapping.Data(), nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(mapping.Data()) % (2 * MiB), 0u);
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
    // 9 MiB: four huge pages and a tail of 1 MiB, which the end closes.
    struct Case {
        std::size_t offset, length;
        std::size_t zeroFrom, zeroTo; // what reads as zero afterwards
        const char* what;
    } cases[] = {
        {1 * MiB, 6 * MiB + MiB / 2, 2 * MiB, 6 * MiB, "rounded inward at both ends"},
        {2 * MiB, 2 * MiB, 2 * MiB, 4 * MiB, "exactly one page"},
        {3 * MiB, MiB, 0, 0, "within one page: nothing"},
        {7 * MiB, 2 * MiB, 8 * MiB, 9 * MiB, "up to the end: the tail goes too"},
        {7 * MiB, 100 * MiB, 8 * MiB, 9 * MiB, "past the end: cut at the end"},
        {0, 9 * MiB, 0, 9 * MiB, "all of it"},
        {9 * MiB, MiB, 0, 0, "after the end: nothing"},
    };
    for (const Case& c : cases) {
        const Mapping mapping(9 * MiB);
        ASSERT_NE(mapping.Data(), nullptr);
        std::memset(mapping.Data(), 0xC3, mapping.Size());
        DiscardLargeMemory(mapping.Data(), mapping.Size(), c.offset, c.length);
        const std::uint8_t* bytes = mapping.Data();
        EXPECT_EQ(FirstOther(bytes, 0, c.zeroFrom, 0xC3), c.zeroFrom) << c.what;
        EXPECT_EQ(FirstOther(bytes, c.zeroFrom, c.zeroTo, 0), c.zeroTo) << c.what;
        EXPECT_EQ(FirstOther(bytes, c.zeroTo, mapping.Size(), 0xC3), mapping.Size()) << c.what;
    }
}
