#include "toolkit/MessageBox.h"

#include "toolkit/Application.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace ruvelt {

void ShowMessage(const QString& text)
{
    const QPointer<QWidget> previous = QApplication::activeWindow();
    // Without an owner window Qt centres the box on the screen.
    QMessageBox box(QMessageBox::NoIcon, Application->Title(), text, QMessageBox::NoButton);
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
