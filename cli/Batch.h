#pragma once

#include "cli/CommandLine.h"

namespace ruvelt::cli {

// Converts every source of options into options.outputDir on worker
// threads. Each failure is one line on standard error; on a terminal a
// progress line follows the files as they finish. Of sources with the same
// target only the first is converted; each later one fails before any
// conversion starts. Returns the exit code: 0 when every file was
// converted, 1 otherwise.
int RunBatch(const Options& options);

// The target of one source: DIR/NAME.jpg, NAME the source's name without
// its extension.
std::string BatchTarget(const std::string& outputDir, const std::string& source);

} // namespace ruvelt::cli
