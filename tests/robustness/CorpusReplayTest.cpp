// Every file of the fuzz targets' seed corpora, the reproducers of past
// findings among them, through the targets' own code: in the plain build and
// under the sanitizers, not only when a fuzzer runs. Each file runs in a
// child under the fuzzer's own time bound, so a file that hangs, crashes or
// takes too long fails here as it would fail the fuzzer.

#include "tests/fuzz/FuzzTargets.h"
#include "tests/robustness/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ruvelt;
using namespace ruvelt::test;

namespace {

const std::filesystem::path kCorpora = std::filesystem::path(RUVELT_SOURCE_DIR) / "tests/fuzz/corpus";

// The fuzzer's -timeout (scripts/fuzz): a file that takes longer is a finding.
constexpr int kSecondsPerFile = 10;

std::size_t Replay(const char* target, void (*run)(std::span<const std::uint8_t>))
{
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpora / target)) {
        SCOPED_TRACE(entry.path().string());
        const Bytes input = ReadFileBytes(entry.path().string());
        const ChildOutcome outcome = RunInChild(
            [&] {
                run(input);
                return 0;
            },
            {0, kSecondsPerFile});
        EXPECT_TRUE(outcome.Exited(0)) << outcome.Describe();
        ++files;
    }
    return files;
}

} // namespace

TEST(CorpusReplay, EveryCorpusFileRunsThroughItsTargetWithinTheFuzzersTimeBound)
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
