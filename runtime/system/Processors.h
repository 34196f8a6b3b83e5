#pragma once

// How many workers a batch can run at once.

namespace ruvelt::system {

// The processors this process may run on, at least one: fewer than the
// machine has when it is held to some of them (taskset, a Slurm task, a
// container's processor set), since that many workers are all it can run
// at once.
unsigned ProcessorsAvailable();

} // namespace ruvelt::system
