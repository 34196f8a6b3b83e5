#pragma once

// --check-reports FILE...: whether the reports of a job's shards are the
// whole job, each source once (see cli/RunRecord.h for the lines it reads).
// A report may hold several runs of its shard (--append-report's reruns of
// a cut-off task): a source's last line is its outcome, and the last run
// must have finished.
//
// Every finding is a line "ruvelt-convert: FINDING" on standard error:
//   Cannot open file FILE.
//   FILE:LINE: not a line of a report
//   FILE: does not begin with the line of a run
//   FILE:LINE: a run of another shard, other options or other sources than the report's first
//   FILE: the run did not finish
//   FILE: the sources changed during the run (N listed at its start, M walked)
//   FILE: shard K/N of a job of N shards, not of M as FIRST
//   FILE: other options than FIRST's: WORK, not WORK
//   FILE: shard K/N saw M sources (FINGERPRINT), not the M (FINGERPRINT) of shard K/N in OTHER
//   FILE:LINE: SOURCE is source I, which is not of shard K/N
//   shard K/N is in no report
//   shard K/N is in more than one report: A, B
//   SOURCE is in more than one report: A, B   (A twice when twice in A)
//   source I of N (shard K/N) is in no report
// A name with a control character in it shows as the report spells it, in
// quotes, so that each finding stays one line. With none, a summary goes to standard output: "N reports, M sources:
// C converted, S skipped, F failed". Returns 0 without findings (failed
// conversions are an outcome, not a finding), 1 with.

#include <string>
#include <vector>

namespace ruvelt::cli {

int CheckReports(const std::vector<std::string>& reports);

} // namespace ruvelt::cli
