#pragma once

// The first and last lines of a --report, which say what run wrote it so
// that the reports of the shards of one job can be checked as a whole
// (cli/ReportCheck.h):
//
//   {"run":{"work":{"program":"ruvelt-convert 1.0.0.0","quality":"100",
//     "output_dir":"out","recursive":true,"update":false,"by_size":false,"base":null},
//    "shard":"2/3","sources":2011,"fingerprint":"sha256:9f2c..."}}
//   ... one line per source of the shard ...
//   {"end":{"sources":2011,"fingerprint":"sha256:9f2c..."}}
//
// work holds the options that change what a source becomes; two runs whose
// work differs are not parts of one job. sources counts the sources of all
// shards, and fingerprint is the SHA-256 of their names in the run's order,
// each followed by a NUL byte (`find ... -print0 | sha256sum` of the same
// list); with --by-size each name's size follows it, in decimal and
// followed by NUL, as that decides the parts too. The first line comes from a walk of the list before the run starts
// (null for both when the list is read once, from standard input); the last
// from the run's own walk, written when the run ends, so that a run whose
// sources changed while it ran, or that was cut off, shows it.

#include "cli/CommandLine.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ruvelt::cli {

// The count and SHA-256 of a list of names, added one by one.
class SourceFingerprint {
public:
    SourceFingerprint();
    void Add(const std::string& name);
    // The size of the name added last, in decimal and followed by NUL.
    void AddSize(std::uint64_t size);
    std::uint64_t Count() const { return count_; }
    // "sha256:" and 64 hexadecimal digits.
    std::string Text() const;

private:
    void Absorb(const unsigned char* block);
    void Take(const unsigned char* bytes, std::size_t size);

    std::array<std::uint32_t, 8> state_;
    std::array<unsigned char, 64> block_{};
    std::size_t filled_ = 0;
    std::uint64_t bytes_ = 0;
    std::uint64_t count_ = 0;
};

std::string RunLine(const Options& options, const std::optional<SourceFingerprint>& listed);
std::string EndLine(const SourceFingerprint& walked);

} // namespace ruvelt::cli
