#pragma once

// ruvelt-convert's exit statuses, for a person and for a scheduler that
// retries what may go well another time (a Slurm task, a Kubernetes job):
//
//   0  every source converted or skipped
//   1  some sources refused, the run itself sound: bitmaps the reader
//      refused (not valid, shorter than they say, too large for the
//      memory), sources the run's rules refuse (one target for two
//      sources, a target that is a source, a source outside --base);
//      --check-reports: a finding
//   2  a command line that cannot be used
//   3  a fault of the run: a target or the report that could not be
//      written (a full disk among the reasons), a source or a list that
//      could not be opened, a folder that could not be read, sources that
//      changed during the run, another run writing the report
//
// A batch stopped by a request (SIGTERM, SIGINT, SIGHUP) ends as the
// request would have ended it: killed by the signal, which a shell shows as
// 128 + its number (143, 130, 129).

namespace ruvelt::cli {

enum ExitStatus : int {
    AllDone = 0,
    SourcesRefused = 1,
    BadCommandLine = 2,
    RunFault = 3,
};

} // namespace ruvelt::cli
