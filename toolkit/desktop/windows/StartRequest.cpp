// The Windows side of StartRequest.h: the show command in the process's
// start-up information, when its starter set one.

#include "toolkit/desktop/StartRequest.h"

#include <windows.h>

namespace ruvelt::desktop {

StartRequest StartupShowRequest()
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    if (!(startup.dwFlags & STARTF_USESHOWWINDOW))
        return StartRequest::Normal;
    switch (startup.wShowWindow) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        return StartRequest::Minimized;
    case SW_SHOWMAXIMIZED:
        return StartRequest::Maximized;
    default:
        return StartRequest::Normal;
    }
}

} // namespace ruvelt::desktop
