#pragma once

// The show request the program was started with, behind the same seam as
// Desktop.h and under its contract (Windows: the start-up information's
// show command, as "start /min" and "start /max" or a shortcut set to
// "Minimised" or "Maximised" give it; X11 passes none, and the answer is
// Normal).
namespace ruvelt::desktop {

enum class StartRequest { Normal, Minimized, Maximized };

StartRequest StartupShowRequest();

} // namespace ruvelt::desktop
