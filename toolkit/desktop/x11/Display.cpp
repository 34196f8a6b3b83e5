// The Linux side of ChooseDisplay. Qt 6 takes its Wayland plugin wherever
// WAYLAND_DISPLAY is set, even with an X server at hand; there the program
// could not put its windows where they belong, since a Wayland client has
// no say in where its windows stand. So an X server that answers comes
// first, and the Wayland plugin is the choice only where none does.
//
// DrawsOwnTitleBars asks the compositor, on a connection of its own, whether
// it offers to draw title bars (the xdg-decoration manager among its
// globals); Qt's own connection is not reachable through its public API.

#include "toolkit/desktop/Desktop.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QString>
#include <QtGlobal>

#include <wayland-client.h>
#include <xcb/xcb.h>

#include <cstring>

namespace ruvelt::desktop {

namespace {

bool XServerAnswers(const QByteArray& display)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// Whether WAYLAND_DISPLAY names a compositor's socket: a path, or a name in
// XDG_RUNTIME_DIR.
bool WaylandSocketThere(const QString& name)
{
    const QString path = QDir::isAbsolutePath(name) ? name : qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + name;
    return QFileInfo(path).exists();
}

// Whether Qt can find its Wayland platform plugin: in its own plugin folder
// or in one that QT_PLUGIN_PATH adds.
bool WaylandPluginInstalled()
{
    QStringList folders = qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& folder : folders)
        if (QDir(folder + QStringLiteral("/platforms")).exists(QStringLiteral("libqwayland-generic.so")))
            return true;
    return false;
}

void NoteDecorationManager(void* data, wl_registry*, uint32_t, const char* interface, uint32_t)
{
    if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
        *static_cast<bool*>(data) = true;
}

void IgnoreRemoval(void*, wl_registry*, uint32_t) {}

bool CompositorDrawsTitleBars()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    static const wl_registry_listener listener{NoteDecorationManager, IgnoreRemoval};
    bool offered = false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &offered);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offered;
}

} // namespace

bool DrawsOwnTitleBars()
{
    static const bool own =
        QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && !CompositorDrawsTitleBars();
    return own;
}

std::optional<std::string> ChooseDisplay()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return std::nullopt;
    const QByteArray display = qgetenv("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (!display.isEmpty() && XServerAnswers(display)) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return std::nullopt;
    }
    const bool compositor = !wayland.isEmpty() && WaylandSocketThere(wayland);
    if (compositor && WaylandPluginInstalled()) {
        qputenv("QT_QPA_PLATFORM", "wayland");
        return std::nullopt;
    }
    if (display.isEmpty() && wayland.isEmpty())
        return std::string("no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set");
    const std::string x11 = display.isEmpty() ? "DISPLAY is not set"
                                              : "cannot open the display \"" + display.toStdString() + "\"";
    if (wayland.isEmpty())
        return x11;
    const std::string missing = compositor
        ? "Qt's Wayland plugin is not installed (Debian package qt6-wayland)"
        : "no Wayland compositor at \"" + wayland.toStdString() + "\"";
    return "no display to show the window on: " + x11 + ", and " + missing;
}

} // namespace ruvelt::desktop
