/*
 * Provides shared helpers for the Qt GUI tests. The fixture builds a TApplication with a fixed
 * argument list and the title Ruvelt. WhenModal and AnswerMessageBoxes poll the active modal
 * widget every 10 ms with a timer parented to the application, so they must be armed before the
 * call that opens the modal. Their callbacks then run inside that modal's own event loop.
 * AnswerFileDialog builds on WhenModal to type a name or cancel.
 */
#include "tests/toolkit/GuiTest.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace ruvelt::test {

namespace {

// Kept at namespace scope so the argument count and list outlive every application built from
// them.
int argc = 1;
char programName[] = "gui_tests";
char* argv[] = {programName, nullptr};

constexpr int kWaitLimitMs = 5000;

} // namespace

GuiTest::GuiTest() : application_(std::make_unique<TApplication>(argc, argv))
{
    application_->SetTitle(QStringLiteral("Ruvelt"));
}

GuiTest::~GuiTest() = default;

void WhenModal(const std::function<bool(QWidget*)>& isWanted, const std::function<void(QWidget*)>& action)
{
    auto* timer = new QTimer(qApp);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && isWanted(modal)) {
            // Deletion is deferred, so the timer survives until this callback has finished.
            timer->deleteLater();
            timer->stop();
            action(modal);
        } else if (started->elapsed() > kWaitLimitMs) {
            timer->deleteLater();
            timer->stop();
            ADD_FAILURE() << "the expected modal window did not open";
            if (modal)
                modal->close();
        }
    });
    timer->start(10);
}

void AnswerFileDialog(const QString& name, std::function<void(QFileDialog*)> inspect)
{
    WhenModal([](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
              [=](QWidget* w) {
                  auto* dialog = static_cast<QFileDialog*>(w);
                  if (inspect)
                      inspect(dialog);
                  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                  // An empty name, or a dialog without the name field, cancels with Escape.
                  if (name.isEmpty() || !edit) {
                      QTest::keyClick(dialog, Qt::Key_Escape);
                      return;
                  }
                  // As typed by the user, whose typing in the field replaces
                  // what the dialog had selected in its list.
                  for (auto* view : dialog->findChildren<QAbstractItemView*>())
                      if (view->selectionModel())
                          view->selectionModel()->clearSelection();
                  // The name is entered and confirmed with Return, so the dialog checks it the
                  // same way it checks a name typed by a user.
                  edit->setText(name);
                  QTest::keyClick(edit, Qt::Key_Return);
              });
}

std::shared_ptr<std::vector<ShownBox>> AnswerMessageBoxes(bool escape)
{
    auto shown = std::make_shared<std::vector<ShownBox>>();
    // The timer holds only a weak reference, so once the caller drops the list the next tick stops
    // and deletes the timer.
    std::weak_ptr<std::vector<ShownBox>> record = shown;
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        auto list = record.lock();
        if (!list) {
            timer->deleteLater();
            timer->stop();
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Title, text, icon and button count are recorded before the box is answered and closed.
        list->push_back({box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size())});
        QTest::keyClick(box, escape ? Qt::Key_Escape : Qt::Key_Return);
    });
    timer->start(10);
    return shown;
}

void ClickInWindow(QWidget* control)
{
    QWidget* window = control->window();
    // The click goes to the control's centre in window coordinates and is sent to the window, so
    // it reaches the control through normal event delivery.
    const QPoint at = control->mapTo(window, control->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

void ProcessEvents(int milliseconds)
{
    QTest::qWait(milliseconds);
}

} // namespace ruvelt::test
