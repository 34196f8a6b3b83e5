// The X11 side of StartRequest.h: a program started on X11 is given no
// show request.

#include "toolkit/desktop/StartRequest.h"

namespace ruvelt::desktop {

StartRequest StartupShowRequest()
{
    return StartRequest::Normal;
}

} // namespace ruvelt::desktop
