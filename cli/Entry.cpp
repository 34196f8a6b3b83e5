// The program's entry point, with its arguments as UTF-8 on every system.

#include "cli/Main.h"

#include "runtime/system/Entry.h"

RUVELT_ENTRY(ruvelt::cli::Run)
