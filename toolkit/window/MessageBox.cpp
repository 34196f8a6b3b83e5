/*
 * Shows messages in a QMessageBox subclass that centres itself on the screen that was active when
 * it was built, once when it is shown and again after the window manager frames it. ShowMessage
 * prefers the desktop's own message box, falls back to that dialog, and afterwards gives
 * activation back to the window that had it.
 */
#include "toolkit/window/MessageBox.h"

#include "toolkit/controls/Event.h"
#include "toolkit/desktop/SystemBoxes.h"
#include "toolkit/window/Placement.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>

namespace ruvelt {

// The screen is taken now, before the box is shown and becomes the active window itself.
MessageDialog::MessageDialog(Icon icon, const QString& caption, const QString& text, StandardButtons buttons,
                         QWidget* owner)
    : QMessageBox(icon, caption, text, buttons, owner), screen_(&ActiveScreen())
{
}

// Runs before the box is mapped, after it has sized itself.
void MessageDialog::showEvent(QShowEvent* event)
{
    QMessageBox::showEvent(event);
    Centre(*this);
    // The helper is a child of the box, so it is freed with the box.
    new PlaceAgainWhenFramed(*this, Centre);
}

void MessageDialog::Centre(QWidget& box)
{
    CentreOnScreen(box, *static_cast<MessageDialog&>(box).screen_);
}

void ShowMessage(const QString& text)
{
    if (desktop::ShowSystemMessageBox(CurrentControlHost().Title(), text, desktop::BoxIcon::None,
                                      desktop::BoxOwner::Application))
        return;
    // A QPointer, because that window may be destroyed while the modal box runs.
    const QPointer<QWidget> previous = QApplication::activeWindow();
    MessageDialog box(QMessageBox::NoIcon, CurrentControlHost().Title(), text, QMessageBox::NoButton);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    if (previous)
        previous->activateWindow();
}

} // namespace ruvelt
