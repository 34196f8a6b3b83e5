// Every file of the fuzz targets' seed corpora, the reproducers of past
// findings among them, through the targets' own code: in the plain build and
// under the sanitizers, not only when a fuzzer runs.

#include "tests/fuzz/FuzzTargets.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ruvelt;

namespace {

const std::filesystem::path Corpora = std::filesystem::path(RUVELT_SOURCE_DIR) / "tests/fuzz/corpus";

std::size_t Replay(const char* target, void (*run)(std::span<const std::uint8_t>))
{
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Corpora / target)) {
        SCOPED_TRACE(entry.path().string());
        const test::Bytes input = test::ReadFileBytes(entry.path().string());
        run(input);
        ++files;
    }
    return files;
}

} // namespace

TEST(CorpusReplay, EveryCorpusFileRunsThroughItsTarget)
{
    const struct {
        const char* target;
        void (*run)(std::span<const std::uint8_t>);
    } targets[] = {
        {"bitmap", fuzz::Bitmap},     {"icon", fuzz::Icon},        {"metafile", fuzz::Metafile},
        {"jpegheader", fuzz::JpegHeader}, {"quality", fuzz::Quality},
    };
    for (const auto& t : targets)
        EXPECT_GT(Replay(t.target, t.run), 0u) << t.target << ": an empty corpus";
}
