/*
 * Sets X11 window properties that Qt leaves out: the skip-taskbar state and the older icon name,
 * written through Qt's own xcb connection. Each public function first gets the connection and
 * returns at once without one. It then interns the atoms it needs, writes the property and
 * flushes, so that the request leaves without waiting for Qt's next flush.
 */
#include "toolkit/WindowManagerHints.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace ruvelt {

namespace {

xcb_connection_t* X11Connection()
{
    // Null when there is no GUI application or the platform is not X11.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// xcb hands back replies it allocated with malloc, so they are released with free.
template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    // With only_if_exists 0 the server creates the atom if no atom has that name; a failed request
    // gives no reply and so XCB_ATOM_NONE.
    const ReplyPointer<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool HasAtom(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t value)
{
    const ReplyPointer<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr),
        &std::free);
    // Only a list of 32-bit atoms is searched; a missing property or one of another format counts
    // as not holding the value.
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, four per atom; the request asks for at most 1024 of them.
    for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
        if (atoms[i] == value)
            return true;
    return false;
}

} // namespace

void KeepOffTaskbar(QWidget& window)
{
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return;
    // winId creates the native window if the widget has none yet.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    // Returning when the state is already set keeps the list free of duplicates, since the append
    // would add the atom again.
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE || HasAtom(connection, id, state, skipTaskbar))
        return;
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skipTaskbar);
    xcb_flush(connection);
}

void PublishIconName(QWidget& window)
{
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return;
    // WM_ICON_NAME is a STRING property, so the text goes as Latin-1 with its byte count as the
    // length, replacing any earlier name.
    const QByteArray latin1 = window.windowIconText().toLatin1();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                        XCB_ATOM_WM_ICON_NAME, XCB_ATOM_STRING, 8, static_cast<uint32_t>(latin1.size()),
                        latin1.constData());
    xcb_flush(connection);
}

} // namespace ruvelt
