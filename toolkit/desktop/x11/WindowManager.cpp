// The X11 side of the desktop seam's window functions: properties and
// client messages through Qt's own xcb connection. On another platform of
// Qt's (offscreen, Wayland) there is no connection and each does nothing.

#include "toolkit/desktop/Desktop.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace ruvelt::desktop {

namespace {

// Gives Qt's own xcb connection only while a QGuiApplication exists and runs on the xcb platform;
// otherwise null, and each public function below then returns at once without touching any window.
xcb_connection_t* X11Connection()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Xcb hands back replies in malloc'd memory; this frees them with std::free when the pointer goes
// out of scope, early returns included.
template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// A blocking round trip per call; with only_if_exists 0 the server creates a missing atom, so
// XCB_ATOM_NONE comes back only when the reply fails.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    const ReplyPointer<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of a window's property of that type, at most count of
// them; none when the window has no such property.
std::vector<uint32_t> Values(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                             uint32_t count)
{
    // The length argument counts 32-bit units, so count is a number of values; a property of
    // another type gives a reply whose format is not 32, hence the empty result.
    const ReplyPointer<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, count), nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes for format 32, so dividing by 4 gives the values:
    // _NET_FRAME_EXTENTS gives 16 bytes, which become 4 values.
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

bool HasAtom(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t value)
{
    // Only the first 1024 atoms of the property are searched.
    const std::vector<uint32_t> atoms = Values(connection, window, property, XCB_ATOM_ATOM, 1024);
    return std::find(atoms.begin(), atoms.end(), value) != atoms.end();
}

// A window's property of 8-bit text; empty when it has none.
QByteArray Text(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    // At most 256 32-bit units are read, so text longer than 1024 bytes is cut short.
    const ReplyPointer<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, 256), nullptr),
        &std::free);
    if (!reply || reply->format != 8)
        return {};
    return {static_cast<const char*>(xcb_get_property_value(reply.get())), xcb_get_property_value_length(reply.get())};
}

// The name the window manager gives itself on the check window it names on
// the root window; empty where none is running.
QByteArray WindowManagerName(xcb_connection_t* connection)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // The check window is the single window the root names; a missing or malformed property yields
    // no name.
    const std::vector<uint32_t> check =
        Values(connection, root, Atom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1);
    if (check.size() != 1)
        return {};
    return Text(connection, check[0], Atom(connection, "_NET_WM_NAME"), Atom(connection, "UTF8_STRING"));
}

// A pixel count of the display in the window's logical pixels, rounded as Qt
// rounds its own frame margins.
int Logical(uint32_t devicePixels, qreal ratio)
{
    // For example, 37 device pixels at ratio 1.5 give 24.67, which rounds to 25.
    return static_cast<int>(std::lround(static_cast<qreal>(devicePixels) / ratio));
}

} // namespace

std::optional<QMargins> FrameExtents(const QWidget& window)
{
    xcb_connection_t* connection = X11Connection();
    // Calling winId() on an uncreated widget would make its native window, so such a window yields
    // nothing instead.
    if (!connection || !window.testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE)
        return std::nullopt;
    // Left, right, top, bottom, in the display's pixels.
    const std::vector<uint32_t> sides =
        Values(connection, static_cast<xcb_window_t>(window.winId()), extents, XCB_ATOM_CARDINAL, 4);
    // Until the window manager has framed the window the property is absent, and the caller gets
    // no extents.
    if (sides.size() != 4)
        return std::nullopt;
    const qreal ratio = window.devicePixelRatioF();
    // QMargins takes left, top, right, bottom, so the stored order left, right, top, bottom is
    // taken as 0, 2, 1, 3.
    return QMargins(Logical(sides[0], ratio), Logical(sides[2], ratio), Logical(sides[1], ratio),
                    Logical(sides[3], ratio));
}

bool MoveFrameTo(const QWidget& window, QPoint outerTopLeft)
{
    xcb_connection_t* connection = X11Connection();
    if (!connection || !window.testAttribute(Qt::WA_WState_Created))
        return false;
    const xcb_atom_t moveResize = Atom(connection, "_NET_MOVERESIZE_WINDOW");
    if (moveResize == XCB_ATOM_NONE)
        return false;
    // Under the EWMH rules the low byte carries the gravity, bits 8 and 9 say x and y are given,
    // and bit 12 marks the request as coming from an application; width and height stay unset, so
    // the size is kept.
    constexpr uint32_t kNorthWestGravity = 1;
    constexpr uint32_t kXAndY = (1u << 8) | (1u << 9);
    constexpr uint32_t kFromApplication = 1u << 12;
    const qreal ratio = window.devicePixelRatioF();
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window.winId());
    message.type = moveResize;
    message.data.data32[0] = kNorthWestGravity | kXAndY | kFromApplication;
    // Logical to device pixels: x 100 at ratio 1.25 is sent as 125.
    message.data.data32[1] = static_cast<uint32_t>(std::lround(outerTopLeft.x() * ratio));
    message.data.data32[2] = static_cast<uint32_t>(std::lround(outerTopLeft.y() * ratio));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Sent to the root with the redirect and notify masks so that the window manager receives it;
    // true means only that it was sent.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return true;
}

void KeepOffTaskbar(QWidget& window)
{
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    // An atom already in the state list is not added a second time.
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE || HasAtom(connection, id, state, skipTaskbar))
        return;
    // Appending keeps the state atoms Qt has already set on the window.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skipTaskbar);
    xcb_flush(connection);
}

void OfferNoMinimize(QWidget& window)
{
    xcb_connection_t* connection = X11Connection();
    // Only a window manager naming itself "KWin" gets the utility type.
    if (!connection || WindowManagerName(connection) != "KWin")
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t type = Atom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t utility = Atom(connection, "_NET_WM_WINDOW_TYPE_UTILITY");
    if (type == XCB_ATOM_NONE || utility == XCB_ATOM_NONE)
        return;
    // Replacing drops any window type Qt set before, leaving utility as the only one.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, type, XCB_ATOM_ATOM, 32, 1, &utility);
    xcb_flush(connection);
}

void PublishIconName(QWidget& window)
{
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return;
    // The property is of type STRING, so characters outside Latin-1 do not survive; an empty text
    // writes an empty property.
    const QByteArray latin1 = window.windowIconText().toLatin1();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                        XCB_ATOM_WM_ICON_NAME, XCB_ATOM_STRING, 8, static_cast<uint32_t>(latin1.size()),
                        latin1.constData());
    xcb_flush(connection);
}

} // namespace ruvelt::desktop
