#pragma once

// Runs a piece of the program in a child process under limits, so a test can
// see what a crash, a hang or a runaway allocation would do without taking
// the test program down with it: how the child ended, what it printed, how
// much memory it touched.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ruvelt::test {

struct ChildLimits {
    std::uint64_t addressSpace = 0; // bytes of address space (RLIMIT_AS); 0 leaves it as it is
    int seconds = 120;              // then the child is killed and counts as hung
};

struct ChildOutcome {
    bool hung = false;
    int exitCode = -1;     // -1 when it did not exit by itself
    int signal = 0;        // the signal that ended it, if one did
    std::string output;    // standard output and standard error, interleaved
    long peakResidentKiB = 0;
    double seconds = 0;

    bool Exited(int code) const { return !hung && signal == 0 && exitCode == code; }
    // For a failure message: how it ended and what it said.
    std::string Describe() const;
};

// Runs body in a forked child and returns how it went; the child's exit code
// is what body returns. body must not use the test framework.
ChildOutcome RunInChild(const std::function<int()>& body, const ChildLimits& limits = {});

// Runs a program (argv[0] a full path) the same way, its standard input
// /dev/null.
ChildOutcome RunProgramInChild(const std::vector<std::string>& argv, const ChildLimits& limits = {});

// Whether an address-space limit can be set on this build: AddressSanitizer
// reserves terabytes of shadow memory and cannot start under one.
bool AddressSpaceLimitsWork();

inline constexpr std::uint64_t kFourGiB = std::uint64_t{4} << 30;

} // namespace ruvelt::test
