// The Windows side of the desktop seam's window functions, through the
// system's own calls on the native window Qt made:
// - a fixed border and no maximize button are the window's styles (no
//   sizing frame, no maximize box), so the system greys Size and Maximize on
//   the window menu too;
// - every window of the program is owned by its application window
//   (ApplicationWindow.h), which has the program's one taskbar button: an
//   owned window has none, and since the owner has no size, the window is
//   not kept above any of ours;
// - the frame is what the desktop window manager draws (its extended frame
//   bounds), which on Windows 10 and later leaves out the invisible
//   resizing borders that the window's own rectangle counts.
// All of it is in device pixels here and in Qt's logical pixels outside.

#include "toolkit/desktop/Desktop.h"
#include "toolkit/desktop/windows/ApplicationWindow.h"

#include <QWidget>

#include <windows.h>
#include <dwmapi.h>

#include <cmath>

namespace ruvelt::desktop {

namespace {

HWND NativeWindow(const QWidget& window)
{
    return reinterpret_cast<HWND>(window.internalWinId());
}

// The styles of a fixed single border without a maximize button, applied
// again whenever they were lost (Qt sets a window's styles from its flags
// when it makes the native window).
void FixFrame(HWND hwnd)
{
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    const LONG_PTR fixed = style & ~static_cast<LONG_PTR>(WS_THICKFRAME | WS_MAXIMIZEBOX);
    if (fixed == style)
        return;
    SetWindowLongPtrW(hwnd, GWL_STYLE, fixed);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The outer rectangle the desktop window manager draws, or the window's
// own where it draws none (composition off, or a system without it).
RECT OuterRect(HWND hwnd)
{
    RECT rect{};
    if (FAILED(DwmGetWindowAttribute(hwnd, DWMWA_EXTENDED_FRAME_BOUNDS, &rect, sizeof rect))
        || rect.right <= rect.left)
        GetWindowRect(hwnd, &rect);
    return rect;
}

int Logical(LONG devicePixels, qreal ratio)
{
    return static_cast<int>(std::lround(static_cast<qreal>(devicePixels) / ratio));
}

} // namespace

void KeepOffTaskbar(QWidget& window)
{
    const HWND hwnd = NativeWindow(window);
    if (!hwnd)
        return;
    FixFrame(hwnd);
    OwnByApplication(hwnd);
}

// The window's styles already leave out the minimize box, and the system
// offers minimize nowhere else.
void OfferNoMinimize(QWidget&) {}

void PublishIconName(QWidget& window)
{
    // The window that stands for the program: its icon text is the title of
    // the application window, whose button is the program's.
    const HWND hwnd = NativeWindow(window);
    if (!hwnd)
        return;
    FixFrame(hwnd);
    AdoptMainWindow(hwnd, window.windowIconText().toStdWString());
}

std::optional<QMargins> FrameExtents(const QWidget& window)
{
    const HWND hwnd = NativeWindow(window);
    if (!hwnd || !IsWindowVisible(hwnd) || IsIconic(hwnd))
        return std::nullopt;
    const RECT outer = OuterRect(hwnd);
    RECT client{};
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const qreal ratio = window.devicePixelRatioF();
    return QMargins(Logical(origin.x - outer.left, ratio), Logical(origin.y - outer.top, ratio),
                    Logical(outer.right - (origin.x + client.right), ratio),
                    Logical(outer.bottom - (origin.y + client.bottom), ratio));
}

bool MoveFrameTo(const QWidget& window, QPoint outerTopLeft)
{
    const HWND hwnd = NativeWindow(window);
    if (!hwnd)
        return false;
    // The window's own rectangle may reach beyond the drawn frame by the
    // invisible borders; the drawn frame's corner is the one placed.
    RECT own{};
    GetWindowRect(hwnd, &own);
    const RECT outer = OuterRect(hwnd);
    const qreal ratio = window.devicePixelRatioF();
    const int x = static_cast<int>(std::lround(outerTopLeft.x() * ratio)) - (outer.left - own.left);
    const int y = static_cast<int>(std::lround(outerTopLeft.y() * ratio)) - (outer.top - own.top);
    return SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

} // namespace ruvelt::desktop
