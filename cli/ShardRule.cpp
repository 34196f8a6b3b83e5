/*
 * Decides, in list order, whether this shard takes each source: by count from the source's
 * ordinal, by size from where its first byte falls among equal slices. The constructor's walk,
 * which fixes slice_, must finish before Takes is first called.
 */
#include "cli/ShardRule.h"

#include "cli/Sources.h"
#include "cli/System.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace ruvelt::cli {

namespace {

std::uint64_t SizeOf(const std::string& name)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(PathFromName(name), error);
    return error ? 0 : size;
}

} // namespace

ShardRule::ShardRule(const Options& options) : shard_(options.shard), bySize_(options.bySize)
{
    if (!bySize_)
        return;
    std::uint64_t total = 0;
    SourceList sources(options);
    while (std::optional<BatchSource> source = sources.Next())
        total += SizeOf(source->name);
    // Rounded up so that N slices cover every byte: 10 bytes over 3 shards give slices of 4, so
    // the parts start at bytes 0, 4 and 8.
    slice_ = total / shard_.count + (total % shard_.count ? 1 : 0);
}

bool ShardRule::Takes(const std::string& name, SourceFingerprint& fingerprint)
{
    fingerprint.Add(name);
    const std::uint64_t ordinal = ordinal_++;
    if (!bySize_)
        return ordinal % shard_.count == shard_.index - 1;
    const std::uint64_t size = SizeOf(name);
    fingerprint.AddSize(size);
    const std::uint64_t start = before_;
    before_ += size;
    if (slice_ == 0)
        return ordinal % shard_.count == shard_.index - 1;
    // The clamp keeps a source that starts at or past the total in the last shard, such as a
    // source of 0 bytes at the end of the list.
    return std::min<std::uint64_t>(start / slice_, shard_.count - 1) == shard_.index - 1;
}

} // namespace ruvelt::cli
