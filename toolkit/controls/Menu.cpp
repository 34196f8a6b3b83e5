/*
 * A triggered entry raises OnClick through the host. Items makes the submenu on first use,
 * parented to the entry's parent when that is a widget.
 */
#include "toolkit/controls/Menu.h"

#include <QMenu>

namespace ruvelt {

TMenuItem::TMenuItem(QObject* parent) : QAction(parent)
{
    connect(this, &QAction::triggered, this, [this] { RaiseEvent(OnClick, this); });
}

QMenu* TMenuItem::Items()
{
    if (!menu<QMenu*>()) {
        auto* items = new QMenu(qobject_cast<QWidget*>(parent()));
        setMenu(items);
    }
    return menu<QMenu*>();
}

} // namespace ruvelt
