// window-place CAPTION: prints the outer rectangle of the visible top-level
// window with that caption as the desktop window manager gives it (its
// extended frame bounds) and its client size, "LEFT TOP WIDTH HEIGHT
// CLIENT_WIDTH CLIENT_HEIGHT", in device pixels; exit code 1 when there is
// no such window. Run in the program's Wine session, it reads the place as
// Windows sees it, whatever frame the X window manager draws around it.
#include <windows.h>
#include <dwmapi.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const HWND window = FindWindowW(nullptr, argv[1]);
    if (!window || !IsWindowVisible(window))
        return 1;
    RECT outer{};
    if (FAILED(DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &outer, sizeof outer)))
        GetWindowRect(window, &outer);
    RECT client{};
    GetClientRect(window, &client);
    std::printf("%ld %ld %ld %ld %ld %ld\n", outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
                client.right, client.bottom);
    return 0;
}
