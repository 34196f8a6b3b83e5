#pragma once

// The one question the progress line asks of the terminal or console that
// standard error shows on: its width.

namespace ruvelt::cli {

// The width in characters; 0 when standard error shows on none, or it does
// not say.
unsigned TerminalColumns();

} // namespace ruvelt::cli
