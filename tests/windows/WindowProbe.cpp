// window-probe: what Windows itself says of the program's windows, run in
// the program's Wine session, whatever the X window manager draws:
//   window-probe place CAPTION
//     the outer rectangle of the visible top-level window with that
//     caption as the desktop window manager gives it (its extended frame
//     bounds), its client size, its state and whether it has an owner:
//     "LEFT TOP WIDTH HEIGHT CLIENT_WIDTH CLIENT_HEIGHT normal|minimized|
//     maximized owned|unowned", in device pixels;
//   window-probe box CAPTION
//     the message box with that caption: "owner CAPTION" (or "owner none"),
//     "monitor LEFT TOP" of the monitor it stands on, "text TEXT" with each
//     line end written \n;
//   window-probe monitors
//     one line "LEFT TOP WIDTH HEIGHT" for each monitor;
//   window-probe command CAPTION minimize|close
//     posts that window command, as its window menu gives it.
// Exit code 1 when there is no such window, 2 for a wrong command line.
#include <windows.h>
#include <dwmapi.h>

#include <cstdio>
#include <string>

namespace {

HWND VisibleWindow(const wchar_t* className, const wchar_t* caption)
{
    const HWND window = FindWindowW(className, caption);
    return window && IsWindowVisible(window) ? window : nullptr;
}

void PrintUtf8(const std::wstring& text)
{
    std::string line;
    for (wchar_t c : text) {
        if (c == L'\r')
            continue;
        if (c == L'\n') {
            line += "\\n";
            continue;
        }
        char bytes[8];
        const int length = WideCharToMultiByte(CP_UTF8, 0, &c, 1, bytes, sizeof bytes, nullptr, nullptr);
        line.append(bytes, static_cast<size_t>(length));
    }
    std::printf("%s\n", line.c_str());
}

std::wstring TextOf(HWND window)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

int Place(const wchar_t* caption)
{
    const HWND window = VisibleWindow(nullptr, caption);
    if (!window)
        return 1;
    RECT outer{};
    if (FAILED(DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &outer, sizeof outer)))
        GetWindowRect(window, &outer);
    RECT client{};
    GetClientRect(window, &client);
    const char* state = IsIconic(window) ? "minimized" : IsZoomed(window) ? "maximized" : "normal";
    std::printf("%ld %ld %ld %ld %ld %ld %s %s\n", outer.left, outer.top, outer.right - outer.left,
                outer.bottom - outer.top, client.right, client.bottom, state,
                GetWindow(window, GW_OWNER) ? "owned" : "unowned");
    return 0;
}

// The box's message is its static control that shows text, not the icon.
BOOL CALLBACK FindMessage(HWND child, LPARAM found)
{
    wchar_t className[16] = {};
    GetClassNameW(child, className, 16);
    const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
    if (lstrcmpiW(className, L"Static") == 0 && (style & SS_TYPEMASK) != SS_ICON) {
        *reinterpret_cast<HWND*>(found) = child;
        return FALSE;
    }
    return TRUE;
}

int Box(const wchar_t* caption)
{
    // A message box is a dialog (class "#32770").
    const HWND box = VisibleWindow(L"#32770", caption);
    if (!box)
        return 1;
    const HWND owner = GetWindow(box, GW_OWNER);
    if (owner) {
        std::printf("owner ");
        PrintUtf8(TextOf(owner));
    } else {
        std::printf("owner none\n");
    }
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST), &monitor);
    std::printf("monitor %ld %ld\n", monitor.rcMonitor.left, monitor.rcMonitor.top);
    HWND message = nullptr;
    EnumChildWindows(box, FindMessage, reinterpret_cast<LPARAM>(&message));
    std::printf("text ");
    PrintUtf8(message ? TextOf(message) : std::wstring());
    return 0;
}

BOOL CALLBACK PrintMonitor(HMONITOR, HDC, LPRECT rect, LPARAM)
{
    std::printf("%ld %ld %ld %ld\n", rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    return TRUE;
}

int Command(const wchar_t* caption, const wchar_t* command)
{
    const HWND window = FindWindowW(nullptr, caption);
    if (!window)
        return 1;
    WPARAM code = 0;
    if (lstrcmpW(command, L"minimize") == 0)
        code = SC_MINIMIZE;
    else if (lstrcmpW(command, L"close") == 0)
        code = SC_CLOSE;
    else
        return 2;
    return PostMessageW(window, WM_SYSCOMMAND, code, 0) ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"place" && argc == 3)
        return Place(argv[2]);
    if (command == L"box" && argc == 3)
        return Box(argv[2]);
    if (command == L"monitors" && argc == 2)
        return EnumDisplayMonitors(nullptr, nullptr, PrintMonitor, 0) ? 0 : 1;
    if (command == L"command" && argc == 4)
        return Command(argv[2], argv[3]);
    return 2;
}
