#pragma once

// What each fuzz target does with one input. The libFuzzer programs call
// these, and so does the test that replays the seed corpora in every build,
// so a reproducer in a corpus keeps guarding its fix under plain CTest too.
// The program's own failures are expected; a crash, a sanitizer report or an
// abort is a finding.

#include <cstdint>
#include <span>

namespace ruvelt::fuzz {

void Bitmap(std::span<const std::uint8_t> input);
void Icon(std::span<const std::uint8_t> input);
void Metafile(std::span<const std::uint8_t> input);
void JpegHeader(std::span<const std::uint8_t> input);
void Quality(std::span<const std::uint8_t> input);

} // namespace ruvelt::fuzz
