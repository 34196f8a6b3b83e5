#include "toolkit/desktop/windows/ApplicationWindow.h"

namespace ruvelt::desktop {

HWND ApplicationWindow()
{
    static const HWND window = [] {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = L"RuveltApplication";
        RegisterClassW(&windowClass);
        return CreateWindowExW(0, windowClass.lpszClassName, L"Ruvelt", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               instance, nullptr);
    }();
    return window;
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
