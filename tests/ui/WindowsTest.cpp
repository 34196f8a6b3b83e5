// The About box's showings, the windows following a minimized main window,
// a maximized start, and the end of the program.

#include "tests/ui/MainWindowTest.h"

#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace ruvelt::test {
namespace {

using AboutBoxTest = MainWindowTest;

// Polls for up to 2000 ms, processing events, until the window is the application's active window;
// returns false if it never becomes active.
bool BecomesActive(QWidget* window)
{
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 2000);
}

// Uses EXPECT rather than ASSERT, so a test goes on even when the box fails to come forward.
void ChooseAbout()
{
    Form1->About1->trigger();
    EXPECT_TRUE(BecomesActive(AboutBox));
}

TEST_F(AboutBoxTest, AboutShowsOneBoxCentredAtFirstAndBroughtToTheFront)
{
    ChooseAbout();
    const QRect screen = AboutBox->screen()->geometry();
    const QSize outer = AboutBox->frameGeometry().size();
    // The centred frame takes half the spare space on each axis; for example, a 1920 x 1080 screen
    // and a 300 x 260 frame give (810, 410).
    EXPECT_EQ(AboutBox->frameGeometry().topLeft(),
              QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2));
    EXPECT_EQ(QApplication::focusWidget(), AboutBox->OKButton);

    // Putting the main window in front first makes the second About bring forward a box that is
    // already shown.
    Form1->activateWindow();
    ASSERT_TRUE(BecomesActive(Form1));
    ChooseAbout();
    int shownBoxes = 0;
    // Counts the visible top-level windows of the box's class; each bool adds as 0 or 1.
    for (QWidget* window : QApplication::topLevelWidgets())
        shownBoxes += qobject_cast<TAboutBox*>(window) && window->isVisible();
    EXPECT_EQ(shownBoxes, 1);
    EXPECT_EQ(QApplication::activeWindow(), AboutBox);
    // The main window stays usable meanwhile.
    EXPECT_TRUE(Form1->isEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AboutBoxTest, LaterShowingsKeepWhereTheBoxWasMoved)
{
    ChooseAbout();
    // TForm::Show centres a poScreenCenter form only before its first showing, so this move must
    // survive the reshowing.
    AboutBox->move(10, 20);
    ClickInWindow(AboutBox->OKButton);
    EXPECT_FALSE(AboutBox->isVisible());
    ChooseAbout();
    EXPECT_EQ(AboutBox->frameGeometry().topLeft(), QPoint(10, 20));
}

TEST_F(AboutBoxTest, EnterSpaceOkAndTheCloseButtonHideItEscDoesNot)
{
    const std::function<void()> closings[] = {
        [] { QTest::keyClick(AboutBox, Qt::Key_Return); },
        [] { QTest::keyClick(AboutBox->OKButton, Qt::Key_Space); },
        [] { ClickInWindow(AboutBox->OKButton); },
        [] { AboutBox->close(); },
    };
    for (const auto& close : closings) {
        ChooseAbout();
        // Escape is pressed first in each round and must leave the box open.
        QTest::keyClick(AboutBox, Qt::Key_Escape);
        EXPECT_TRUE(AboutBox->isVisible());
        close();
        EXPECT_TRUE(QTest::qWaitFor([] { return !AboutBox->isVisible(); }, 1000));
        // Every way of closing leaves the box's result at mrOk.
        EXPECT_EQ(AboutBox->ModalResult(), mrOk);
        EXPECT_TRUE(Form1->isVisible()); // closing the box never ends the program
    }
}

TEST_F(AboutBoxTest, MinimizingTheMainWindowHidesTheBoxAndRestoringBringsItBack)
{
    ChooseAbout();
    // TForm::changeEvent reports Form1's state change to Application->MainFormStateChanged; the
    // box must follow that change.
    Form1->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([] { return !AboutBox->isVisible(); }, 1000));
    Form1->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([] { return AboutBox->isVisible(); }, 1000));
    EXPECT_EQ(Form1->frameGeometry().topLeft(), QPoint(341, 208));

    // A box that was closed stays closed.
    AboutBox->close();
    Form1->showMinimized();
    Form1->showNormal();
    // Lets any queued reshow run before checking that the closed box stayed hidden.
    ProcessEvents();
    EXPECT_FALSE(AboutBox->isVisible());
}

TEST_F(AboutBoxTest, TheBoxKeepsOneNativeWindowAcrossItsShowings)
{
    ChooseAbout();
    // Keeps the native window and id from the first showing; hiding and showing again must reuse
    // them.
    const QWindow* native = AboutBox->windowHandle();
    const WId id = AboutBox->winId();
    for (int showing = 0; showing < 3; ++showing) {
        ClickInWindow(AboutBox->OKButton);
        ASSERT_FALSE(AboutBox->isVisible());
        ChooseAbout();
        EXPECT_EQ(AboutBox->windowHandle(), native);
        EXPECT_EQ(AboutBox->winId(), id);
    }
}

TEST_F(AboutBoxTest, AboutBringsAMinimizedBoxBackRestoredAndActive)
{
    ChooseAbout();
    const QPoint place = AboutBox->frameGeometry().topLeft();
    // The box is minimized while the main window is active, so the next About must restore it as
    // well as raise it.
    AboutBox->showMinimized();
    Form1->activateWindow();
    ASSERT_TRUE(BecomesActive(Form1));
    ChooseAbout();
    EXPECT_FALSE(AboutBox->isMinimized());
    EXPECT_TRUE(AboutBox->isVisible());
    EXPECT_EQ(AboutBox->frameGeometry().topLeft(), place);
}

TEST_F(AboutBoxTest, TheFixedWindowsPutBackAMaximizedOrFullScreenState)
{
    const Qt::WindowState offered[] = {Qt::WindowMaximized, Qt::WindowFullScreen};
    for (TForm* form : std::initializer_list<TForm*>{Form1, AboutBox}) {
        form->Show();
        const QRect frame = form->frameGeometry();
        for (const Qt::WindowState state : offered) {
            // These windows have a fixed size, so each requested state must fall back to none with
            // the frame neither moved nor resized.
            form->setWindowState(state);
            EXPECT_TRUE(QTest::qWaitFor([form] { return form->windowState() == Qt::WindowNoState; }, 1000))
                << form->objectName().toStdString() << " " << state;
            EXPECT_EQ(form->frameGeometry(), frame) << form->objectName().toStdString() << " " << state;
        }
    }
}

TEST_F(AboutBoxTest, AMaximizedStartStaysMaximizedUntilRestoredAndOnlyThen)
{
    const auto stateBecomes = [](Qt::WindowStates state) {
        return QTest::qWaitFor([state] { return Form1->windowState() == state; }, 1000);
    };
    Form1->ShowMaximized();
    ASSERT_TRUE(stateBecomes(Qt::WindowMaximized));
    // Gives any put-back of the state time to happen before checking that the maximize still
    // stands.
    QTest::qWait(100);
    EXPECT_EQ(Form1->windowState(), Qt::WindowMaximized) << "the asked maximize was put back";

    Form1->setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(stateBecomes(Qt::WindowNoState));
    // After a restore, a later maximize is expected to be undone.
    Form1->setWindowState(Qt::WindowMaximized);
    EXPECT_TRUE(stateBecomes(Qt::WindowNoState)) << "a maximize after the restore stood";
}

// This fixture does not use MainWindowTest; the test creates both forms and runs the application's
// loop itself.
class EndTest : public ::testing::Test, public GuiTest {};

TEST_F(EndTest, FileExitWithTheAboutBoxOpenEndsTheLoopAndDestroysTheBoxFirst)
{
    Application->CreateForm(Form1);
    Application->CreateForm(AboutBox);
    std::vector<QString> destroyed;
    for (TForm* form : std::initializer_list<TForm*>{Form1, AboutBox})
        QObject::connect(form, &QObject::destroyed, [&destroyed, name = form->objectName()] { destroyed.push_back(name); });
    const QPointer<TForm1> main = Form1;

    // Runs once the loop in Run has started; a failing ASSERT here returns only from the lambda,
    // not from the test.
    QTimer::singleShot(0, [] {
        ChooseAbout();
        Form1->activateWindow();
        ASSERT_TRUE(BecomesActive(Form1));
        // Alt+F opens the File menu as the active popup; X then picks its item.
        QTest::keyClick(Form1, Qt::Key_F, Qt::AltModifier);
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_EQ(menu, Form1->File1->Items());
        QTest::keyClick(menu, Qt::Key_X);
    });
    Application->Run();
    // The guarded pointer reads null once Form1 is destroyed; the names are recorded in
    // destruction order, with the box first.
    EXPECT_TRUE(main.isNull());
    EXPECT_EQ(destroyed, (std::vector<QString>{"AboutBox", "Form1"}));
}

} // namespace
} // namespace ruvelt::test
