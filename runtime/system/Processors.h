#pragma once

// How many workers a batch can run at once.

namespace ruvelt::system {

// The processors this process may run on, at least one: fewer than the
// machine has when it is held to some of them (taskset, a Slurm task, a
// container's processor set), since that many workers are all it can run
// at once, and no more than a CPU quota allows (docker --cpus, a
// Kubernetes limit, a systemd CPUQuota), since more workers than that only
// take turns.
unsigned ProcessorsAvailable();

} // namespace ruvelt::system
