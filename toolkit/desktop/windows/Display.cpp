// The Windows side of ChooseDisplay: a program started in a session has
// that session's desktop, and Qt has one platform plugin for it, so there
// is nothing to choose and nothing that can be missing.

#include "toolkit/desktop/Desktop.h"

namespace ruvelt::desktop {

std::optional<std::string> ChooseDisplay()
{
    return std::nullopt;
}

// The system draws every window's caption bar.
bool DrawsOwnTitleBars()
{
    return false;
}

} // namespace ruvelt::desktop
