#include "toolkit/desktop/windows/ApplicationWindow.h"

#include <commctrl.h>

namespace ruvelt::desktop {

namespace {

// Posted to the application window: the main window was minimized. Posted,
// so that the windows are hidden once the minimize itself is through.
constexpr UINT kMinimizeApplicationMessage = WM_APP + 1;
constexpr UINT_PTR kOwnedWindowSubclass = 1;

HWND mainWindow = nullptr;
// The windows the application's minimize hid, to be shown by its restore.
std::vector<HWND> hiddenWindows;

POINT MiddleOf(HMONITOR monitor)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    return {(info.rcWork.left + info.rcWork.right) / 2, (info.rcWork.top + info.rcWork.bottom) / 2};
}

void StandAt(HMONITOR monitor)
{
    const POINT middle = MiddleOf(monitor);
    SetWindowPos(ApplicationWindow(), nullptr, middle.x, middle.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

BOOL CALLBACK HideOwnedWindow(HWND window, LPARAM)
{
    if (GetWindow(window, GW_OWNER) == ApplicationWindow() && IsWindowVisible(window)) {
        ShowWindow(window, SW_HIDE);
        hiddenWindows.push_back(window);
    }
    return TRUE;
}

// The window to hand the activation to: the one of ours active last, or
// the main window.
HWND WindowToActivate()
{
    const HWND last = GetLastActivePopup(ApplicationWindow());
    if (last && last != ApplicationWindow() && IsWindowVisible(last) && IsWindowEnabled(last))
        return last;
    return mainWindow && IsWindowVisible(mainWindow) ? mainWindow : nullptr;
}

void Activate(HWND window)
{
    if (!window)
        return;
    SetForegroundWindow(window);
    SetActiveWindow(window);
}

void MinimizeApplication()
{
    EnumThreadWindows(GetCurrentThreadId(), HideOwnedWindow, 0);
    if (!IsIconic(ApplicationWindow()))
        ShowWindow(ApplicationWindow(), SW_MINIMIZE);
}

void RestoreApplication()
{
    if (IsIconic(ApplicationWindow()))
        ShowWindow(ApplicationWindow(), SW_RESTORE);
    // Shown again from the bottom of the stack up, so that they stand in
    // the order they stood in.
    std::vector<HWND> windows;
    windows.swap(hiddenWindows);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (IsWindow(*it))
            ShowWindow(*it, IsIconic(*it) ? SW_RESTORE : SW_SHOWNA);
    Activate(WindowToActivate());
}

LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE:
            MinimizeApplication();
            return 0;
        case SC_RESTORE:
            RestoreApplication();
            return 0;
        case SC_CLOSE:
            if (mainWindow)
                PostMessageW(mainWindow, WM_CLOSE, 0, 0);
            return 0;
        default:
            break;
        }
        break;
    case kMinimizeApplicationMessage:
        MinimizeApplication();
        return 0;
    case WM_ACTIVATE:
        // The button was chosen while the program was not minimized: the
        // window of ours active last takes the activation.
        if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(window))
            Activate(WindowToActivate());
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void SetOwner(HWND window)
{
    if (GetWindow(window, GW_OWNER) != ApplicationWindow())
        SetWindowLongPtrW(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ApplicationWindow()));
}

// The messages of the windows the application owns pass through here on
// their way to Qt's.
LRESULT CALLBACK OwnedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    // Qt gives a window the owner it knows of (none) each time it shows
    // it; the owner is put back before the window appears. (Not on
    // WM_SHOWWINDOW: a window shown maximized is sent none.)
    if (message == WM_WINDOWPOSCHANGING && (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW))
        SetOwner(window);
    if (window != mainWindow)
        return DefSubclassProc(window, message, wParam, lParam);
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_MINIMIZE) {
        PostMessageW(ApplicationWindow(), kMinimizeApplicationMessage, 0, 0);
        return 0;
    }
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    // Minimized another way (shown minimized at the start, or by the
    // desktop): the application takes the minimize over.
    if (message == WM_SIZE && wParam == SIZE_MINIMIZED)
        PostMessageW(ApplicationWindow(), kMinimizeApplicationMessage, 0, 0);
    return result;
}

} // namespace

HWND ApplicationWindow()
{
    static const HWND window = [] {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = ApplicationWindowProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconW(instance, L"MAINICON");
        windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                             GetSystemMetrics(SM_CXSMICON),
                                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
        windowClass.lpszClassName = L"RuveltApplication";
        RegisterClassExW(&windowClass);
        // No sizing frame: a window of no size keeps that size.
        const POINT middle = MiddleOf(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY));
        return CreateWindowExW(0, windowClass.lpszClassName, L"",
                               WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS, middle.x,
                               middle.y, 0, 0, nullptr, nullptr, instance, nullptr);
    }();
    return window;
}

void AdoptMainWindow(HWND window, const std::wstring& title)
{
    const HWND application = ApplicationWindow();
    if (!application || window == mainWindow)
        return;
    mainWindow = window;
    SetWindowTextW(application, title.c_str());
    OwnByApplication(window);
    StandAt(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY));
    ShowWindow(application, SW_SHOWNOACTIVATE);
}

void OwnByApplication(HWND window)
{
    if (!ApplicationWindow())
        return;
    // Owned, a window has no taskbar button, unless it asks for one.
    SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) & ~WS_EX_APPWINDOW);
    SetOwner(window);
    SetWindowSubclass(window, OwnedWindowProc, kOwnedWindowSubclass, 0);
}

void StandOnActiveMonitor()
{
    HWND active = GetActiveWindow();
    if (!active || active == ApplicationWindow())
        active = mainWindow;
    if (active)
        StandAt(MonitorFromWindow(active, MONITOR_DEFAULTTONEAREST));
}

DisabledWindows::DisabledWindows() : active_(GetActiveWindow())
{
    EnumThreadWindows(GetCurrentThreadId(), Disable, reinterpret_cast<LPARAM>(this));
}

BOOL CALLBACK DisabledWindows::Disable(HWND window, LPARAM self)
{
    if (IsWindowVisible(window) && IsWindowEnabled(window)) {
        EnableWindow(window, FALSE);
        reinterpret_cast<DisabledWindows*>(self)->disabled_.push_back(window);
    }
    return TRUE;
}

DisabledWindows::~DisabledWindows()
{
    for (HWND window : disabled_)
        EnableWindow(window, TRUE);
    if (active_ && IsWindow(active_))
        SetActiveWindow(active_);
}

} // namespace ruvelt::desktop
