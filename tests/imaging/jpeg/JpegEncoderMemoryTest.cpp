// The encoder when memory runs out: for the compressed data (our own
// allocations, made to fail by the operator new below) and for libjpeg's
// buffers (malloc, made to fail by an address-space limit in a child).

#include "imaging/jpeg/JpegEncoder.h"

#include "runtime/Exception.h"
#include "tests/support/Sanitizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <sys/resource.h>

namespace {

// Allocations of at least this many bytes fail while it is not 0.
std::atomic<std::size_t> failFrom{0};

} // namespace

void* operator new(std::size_t size)
{
    const std::size_t limit = failFrom.load();
    if (limit != 0 && size >= limit)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// The replacement pair is malloc and free; the compiler cannot tell that
// they belong together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

using namespace ruvelt;

namespace {

// Noise rows compress badly, so the stream grows quickly.
class NoiseRows final : public JpegRowSource {
public:
    explicit NoiseRows(int width) : row_(static_cast<std::size_t>(width) * 3) {}
    Order SampleOrder() const override { return Order::BlueGreenRed; }
    const std::uint8_t* Row(int) override
    {
        for (std::uint8_t& sample : row_)
            sample = static_cast<std::uint8_t>((state_ = state_ * 1103515245u + 12345u) >> 16);
        return row_.data();
    }

private:
    std::vector<std::uint8_t> row_;
    std::uint32_t state_ = 1;
};

class ZeroRows final : public JpegRowSource {
public:
    explicit ZeroRows(int width) : row_(static_cast<std::size_t>(width) * 3) {}
    Order SampleOrder() const override { return Order::BlueGreenRed; }
    const std::uint8_t* Row(int) override { return row_.data(); }

private:
    std::vector<std::uint8_t> row_;
};

} // namespace

TEST(JpegEncoderMemory, ACompressedStreamThatCannotGrowFailsAsAMemoryStream)
{
    NoiseRows rows(512);
    const std::vector<std::uint8_t> whole = EncodeProgressiveJpeg(512, 512, 100, rows);
    ASSERT_GT(whole.size(), 256u * 1024u);

    // With several workers the scans' streams are each below the limit, and
    // the stream they are joined into is not.
    for (unsigned workers : {1u, 4u}) {
        NoiseRows again(512);
        failFrom = 256 * 1024;
        try {
            EncodeProgressiveJpeg(512, 512, 100, again, workers);
            failFrom = 0;
            ADD_FAILURE() << "the stream grew beyond the limit, " << workers << " workers";
        } catch (const EStreamError& e) {
            failFrom = 0;
            EXPECT_EQ(e.Message(), "Out of memory while expanding memory stream");
            EXPECT_STREQ(e.ClassName(), "EStreamError");
        }
    }
}

TEST(JpegEncoderMemoryDeathTest, LibjpegOutOfMemoryIsOutOfMemory)
{
    if (test::kAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer cannot run under an address-space limit";
    // A progressive encoding holds the coefficients of the whole picture,
    // here about 1.2 GB, which the limit leaves no room for.
    const auto encodeUnderLimit = [](unsigned workers) {
        ZeroRows rows(65500);
        rlimit limit{512u << 20, 512u << 20};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            std::_Exit(3);
        try {
            EncodeProgressiveJpeg(65500, 6000, 75, rows, workers);
        } catch (const EOutOfMemory& e) {
            std::fprintf(stderr, "%s: %s\n", e.ClassName(), e.Message().c_str());
            std::_Exit(0);
        } catch (const Exception& e) {
            std::fprintf(stderr, "%s: %s\n", e.ClassName(), e.Message().c_str());
        }
        std::_Exit(1);
    };
    for (unsigned workers : {1u, 4u})
        EXPECT_EXIT(encodeUnderLimit(workers), testing::ExitedWithCode(0), "EOutOfMemory: Out of memory");
}
