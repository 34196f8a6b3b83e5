#pragma once

#include <QMessageBox>
#include <QString>

namespace ruvelt {

// A message box centred on the screen of the window that was active when
// it opened, by its outer size with frame and title bar, once it has taken
// the size its text and buttons need.
class MessageDialog : public QMessageBox {
public:
    MessageDialog(Icon icon, const QString& caption, const QString& text, StandardButtons buttons,
                QWidget* owner = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    static void Centre(QWidget& box);

    QScreen* screen_;
};

// The simple message box: caption the application's title, no icon, and one
// OK that Enter and Esc both press; centred on the screen and modal to the
// whole application.
void ShowMessage(const QString& text);

} // namespace ruvelt
