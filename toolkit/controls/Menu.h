#pragma once

#include "toolkit/controls/Event.h"

#include <QAction>
#include <QMenuBar>

class QMenu;

namespace ruvelt {

// The window's menu bar.
class TMainMenu : public QMenuBar {
    Q_OBJECT

public:
    explicit TMainMenu(QWidget* parent) : QMenuBar(parent) {}
};

// An entry of a menu: a command, or a menu of further entries. The "&" of
// its caption marks the access letter.
class TMenuItem : public QAction {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)

public:
    explicit TMenuItem(QObject* parent);

    QString Caption() const { return text(); }
    // The entries under this one; made on first use.
    QMenu* Items();

    TNotifyEvent OnClick;
};

} // namespace ruvelt
