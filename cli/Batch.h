#pragma once

#include "cli/CommandLine.h"

namespace ruvelt::cli {

// Converts the sources of options (see Sources.h) into options.outputDir on
// worker threads, taking them one by one as workers get free, so that memory
// follows the files in flight and not the number of sources. The folders of
// a target are created as needed. Each failure is one line on standard
// error; on a terminal a progress line follows the files as they finish, and
// a summary line ends the run. Of sources with the same target only the
// first is converted; each later one fails. With a shard only every N-th
// source from the K-th is converted, while sources with the same target are
// judged over all of them, so that every part judges alike. A report
// begins and ends with the lines of the run (cli/RunRecord.h).
//
// A request to stop (runtime/system/Stopping.h) or a line the report could
// not take ends the taking of sources: the sources being converted are
// finished and their targets named, and a stopped run writes no last line
// into its report. Targets wait at most two seconds for their names, so
// that a run killed outright keeps nearly all it finished. Returns the exit
// status (cli/ExitStatus.h): RunFault also when the sources changed during
// the run (the list walked ahead of it and its own walk differ) or the
// report could not be written whole.
int RunBatch(const Options& options);

} // namespace ruvelt::cli
