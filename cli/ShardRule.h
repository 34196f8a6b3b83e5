#pragma once

// Which sources of a batch a shard takes (--shard K/N), decided for each
// source in the order of the list, so that every host that sees the same
// list decides alike:
// - by count: every N-th source from the K-th;
// - by size (--by-size): the sources whose bytes begin in the K-th of N
//   equal slices of all the sources' bytes, each part a run of neighbours
//   in the list holding about as many bytes as any other (within the size
//   of one file). A source whose size cannot be read counts 0 bytes; when
//   all count 0, the parts go by count.

#include "cli/CommandLine.h"
#include "cli/RunRecord.h"

#include <cstdint>
#include <string>

namespace ruvelt::cli {

class ShardRule {
public:
    // By size, walks the list once ahead for the sources' total size.
    explicit ShardRule(const Options& options);

    // Whether the shard takes name, the next source of the list. Adds it to
    // the list's fingerprint, by size with its size, since that decides too.
    bool Takes(const std::string& name, SourceFingerprint& fingerprint);

private:
    Shard shard_;
    bool bySize_ = false;
    std::uint64_t slice_ = 0;  // the bytes of one part, rounded up; 0: by count
    std::uint64_t ordinal_ = 0;
    std::uint64_t before_ = 0; // the bytes of the sources so far
};

} // namespace ruvelt::cli
