#pragma once

// Driving real windows on the offscreen platform: modal boxes and dialogs
// are answered from a timer while the code under test waits in them, and
// clicks go to the window, where modality applies, not to a widget.

#include "toolkit/application/Application.h"

#include <QApplication>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace ruvelt::test {

// What a message box showed.
struct ShownBox {
    QString caption;
    QString text;
    int icon = 0; // QMessageBox::Icon
    int buttons = 0;
};

// A fresh application object for each test, as the program makes it.
class GuiTest {
public:
    GuiTest();
    ~GuiTest();

protected:
    std::unique_ptr<TApplication> application_;
};

// Runs action on the first modal window of type T that opens within a few
// seconds; a test that waits for one that never comes fails.
void WhenModal(const std::function<bool(QWidget*)>& isWanted, const std::function<void(QWidget*)>& action);

// Answers the next file dialog by typing name into its file-name field and
// pressing Enter; an empty name presses Esc instead.
void AnswerFileDialog(const QString& name, std::function<void(QFileDialog*)> inspect = {});
// Records every message box that opens while the returned list lives, and
// closes each with its Enter key (or Esc when escape is true).
std::shared_ptr<std::vector<ShownBox>> AnswerMessageBoxes(bool escape = false);

// A left click at the middle of a control, delivered to its window.
void ClickInWindow(QWidget* control);
// Lets queued events run for a while.
void ProcessEvents(int milliseconds = 20);

} // namespace ruvelt::test
