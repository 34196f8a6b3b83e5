#pragma once

// The converter's own lines, beside the window's failure messages, each
// written once here:
//
//   ruvelt-convert: SOURCE: MESSAGE            a failure in a batch
//   ruvelt-convert: SOURCE: warning: TEXT      converted, but see TEXT
//   ruvelt-convert: warning: TEXT              about the whole run
//   SOURCE -> TARGET                           --dry-run, on standard output
//   SOURCE -> TARGET (READ -> WRITTEN, TIME)   --verbose
//
// The failures and warnings of its own, for MESSAGE and TEXT:
//
//   N of M rows missing                        a bitmap whose pixel or run-length
//                                              data ends early
//   N of M colour table entries missing, used by P pixels
//                                              a table cut short that pixels use
//   (both, "; " between them, when a file has both)
//   ..., refused by --strict                   either, under --strict
//   TARGET is already the target of SOURCE     a later source of one target
//   TARGET is one of this run's sources        a target that would replace one
//   the colour profile is linked to FILE, which is not opened  (--keep-metadata)
//   the colour profile reaches past the end of the file and is left out

#include "imaging/conversion/Convert.h"

#include <cstdint>
#include <string>

namespace ruvelt::cli {

std::string SourceLine(const std::string& source, const std::string& message);
std::string SourceWarning(const std::string& source, const std::string& text);
std::string RunWarning(const std::string& text);

// What the reader filled in, for a shortfall that is Incomplete().
std::string WhatIsMissing(const BitmapShortfall& shortfall);
std::string RefusedIncomplete(const BitmapShortfall& shortfall);
std::string AlreadyTargetOf(const std::string& target, const std::string& owner);
std::string TargetIsASource(const std::string& target);
// What --keep-metadata could not keep; empty when it kept what there was.
std::string MetadataNotKept(const KeptMetadata& metadata);

std::string PlannedLine(const std::string& source, const std::string& target);
std::string VerboseLine(const std::string& source, const std::string& target, std::uint64_t bytesRead,
                        std::uint64_t bytesWritten, double milliseconds);

// A count of bytes for a person: three figures and a decimal unit ("512 B",
// "1.23 kB", "45.6 MB", "789 GB").
std::string HumanBytes(double bytes);
// A duration: "4.2 ms", "420 ms" under a second, "12.3 s" under a minute,
// then "2:05" and "1:02:05".
std::string HumanDuration(double seconds);

} // namespace ruvelt::cli
