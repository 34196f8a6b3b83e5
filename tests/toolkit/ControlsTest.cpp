// The controls on a plain window: what the user does raises their events
// once, what the program does raises none.

#include "runtime/Exception.h"
#include "tests/support/TempDir.h"
#include "tests/toolkit/GuiTest.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/ComboBox.h"
#include "toolkit/controls/Label.h"
#include "toolkit/controls/Menu.h"
#include "toolkit/controls/Panel.h"
#include "toolkit/window/FileDialog.h"
#include "toolkit/window/Fonts.h"
#include "toolkit/window/MessageBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace ruvelt {
namespace {

// Each test gets one 200 × 100 window with a fixed font. Controls made with new and parented to
// window_ are deleted along with it.
class ControlsTest : public ::testing::Test, public test::GuiTest {
protected:
    ControlsTest()
    {
        window_.resize(200, 100);
        window_.setFont(ScreenFont(DesignedWindowFont(), 11));
    }
    void ShowWindow()
    {
        window_.show();
        window_.activateWindow();
        // ASSERT in a void helper leaves only the helper, not the test or constructor that called
        // it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }

    QWidget window_;
};

class ComboBoxTest : public ControlsTest {
protected:
    // The box starts at its full length of three characters, with three items and a change
    // recorder, and holds the focus before each test body runs.
    ComboBoxTest() : box_(new TComboBox(&window_))
    {
        box_->setGeometry(10, 10, 52, 21);
        box_->SetItems({"100", "95", "1"});
        box_->SetMaxLength(3);
        box_->SetText("100");
        // Records the text as it stands when each change is raised, so the list shows both how
        // many changes there were and their order.
        box_->OnChange = [this](TObject*) { texts_.push_back(box_->currentText()); };
        ShowWindow();
        box_->setFocus();
    }

    TComboBox* box_;
    std::vector<QString> texts_;
};

TEST_F(ComboBoxTest, EachEditOfTheUserRaisesOneChange)
{
    QLineEdit* edit = box_->lineEdit();
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Each Backspace from the end is one user edit, raising exactly one change: 100 to 10 to 1 to
    // empty.
    EXPECT_EQ(texts_, (std::vector<QString>{"10", "1", ""}));

    texts_.clear();
    QTest::keyClicks(edit, "7");
    edit->selectAll();
    QTest::keyClicks(edit, "5"); // typed over the selection: one change
    // Typing over a selection is one change, not a removal followed by an insertion.
    EXPECT_EQ(texts_, (std::vector<QString>{"7", "5"}));
}

TEST_F(ComboBoxTest, TheProgramsOwnChangesRaiseNone)
{
    box_->SetText("42");
    box_->SetItems({"9", "8"});
    // SetText and SetItems raise no change, and the new items leave the text 42 as it was, even
    // though 42 is not an item.
    EXPECT_TRUE(texts_.empty());
    EXPECT_EQ(box_->Text(), "42");
}

TEST_F(ComboBoxTest, AtMostMaxLengthCharactersCanBeTyped)
{
    QTest::keyClick(box_->lineEdit(), Qt::Key_End);
    QTest::keyClicks(box_->lineEdit(), "9");
    // With three characters already in the box, a fourth is refused and raises no change.
    EXPECT_EQ(box_->Text(), "100");
    EXPECT_TRUE(texts_.empty());
}

TEST_F(ComboBoxTest, PickingAnEntryRaisesOneChangeWithTheNewText)
{
    box_->showPopup();
    QAbstractItemView* list = box_->view();
    ASSERT_TRUE(list->isVisible());
    const QModelIndex last = list->model()->index(2, 0);
    list->setCurrentIndex(last);
    QTest::keyClick(list, Qt::Key_Return);
    // Row 2 holds 1; choosing it with Return raises one change that already carries the new text.
    EXPECT_EQ(texts_, (std::vector<QString>{"1"}));
    EXPECT_EQ(box_->Text(), "1");
}

TEST_F(ComboBoxTest, ReturnNeitherAddsToTheListNorCompletes)
{
    box_->lineEdit()->selectAll();
    QTest::keyClicks(box_->lineEdit(), "9");
    QTest::keyClick(box_->lineEdit(), Qt::Key_Return);
    // Return keeps the typed 9 as it is, although the item 95 starts with it, and adds no item.
    EXPECT_EQ(box_->Text(), "9"); // no completion to "95"
    EXPECT_EQ(box_->Items(), (QStringList{"100", "95", "1"}));
}

TEST_F(ControlsTest, DisablingTheFocusedButtonLeavesTheFocusWithItsWindow)
{
    auto* first = new TButton(&window_);
    auto* second = new TButton(&window_);
    first->setGeometry(0, 0, 75, 25);
    second->setGeometry(80, 0, 75, 25);
    ShowWindow();
    first->setFocus();
    first->SetEnabled(false);
    // The focus moves to the window, not on to the next button.
    EXPECT_EQ(QApplication::focusWidget(), &window_);
    EXPECT_FALSE(second->hasFocus());
    first->SetEnabled(true);
    // Enabling the button again does not give it back the focus.
    EXPECT_EQ(QApplication::focusWidget(), &window_);
}

TEST_F(ControlsTest, AButtonClickRunsItsHandlerInsideTheCatchAll)
{
    auto* button = new TButton(&window_);
    button->setGeometry(0, 0, 75, 25);
    int clicks = 0;
    button->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, button);
        ++clicks;
        throw EInvalidGraphic("Bitmap image is not valid");
    };
    ShowWindow();
    const auto shown = test::AnswerMessageBoxes();
    // A mouse click and a Space key each click once. Both throws are caught, so each click gets
    // its own box.
    test::ClickInWindow(button);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(shown->size(), 2u);
    EXPECT_EQ(shown->back().text, QStringLiteral("Bitmap image is not valid."));
}

// Liberation Sans's "%" inks the last column of its advance; drawn in a
// label only as wide as the advance, its ring would be cut off and stand
// against whatever edge the label ends at.
TEST_F(ControlsTest, ALabelInAScalableFaceKeepsABlankColumnPastItsInk)
{
    auto* label = new TLabel(&window_);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(16);
    label->setFont(font);
    label->SetCaption("%");
    const QFontMetrics metrics(font);
    // This guards the test's premise: if the font's ink for % ends before the last column of its
    // advance, the check below would prove nothing.
    ASSERT_GE(metrics.boundingRect("%").right(), metrics.horizontalAdvance("%") - 1) << "the fixture's ink ends early";
    // The width is the last inked column plus two. If ink ends at x = 9, the width is 11: columns
    // 0 to 10, with 10 left blank.
    EXPECT_EQ(label->width(), metrics.boundingRect("%").right() + 2);

    ShowWindow();
    const QImage drawn = label->grab().toImage();
    // A column counts as inked when any pixel in it is darker than gray level 160.
    const auto inked = [&](int x) {
        for (int y = 0; y < drawn.height(); ++y)
            if (qGray(drawn.pixel(x, y)) < 160)
                return true;
        return false;
    };
    // The second-last column holds ink and the last is blank, as the width rule above requires.
    EXPECT_TRUE(inked(drawn.width() - 2));
    EXPECT_FALSE(inked(drawn.width() - 1));
}

TEST_F(ControlsTest, ALabelFitsItsTextAndAWrappingOneKeepsItsWidth)
{
    auto* label = new TLabel(&window_);
    label->SetCaption("Product Name");
    const QFontMetrics metrics(label->font());
    // A label without wrapping sizes itself to its text's advance and one line's height, and takes
    // no focus.
    EXPECT_EQ(label->size(), QSize(metrics.horizontalAdvance("Product Name"), metrics.height()));
    EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);

    auto* wrapping = new TLabel(&window_);
    wrapping->resize(49, 13);
    wrapping->SetWordWrap(true);
    wrapping->SetCaption("Comments");
    EXPECT_EQ(wrapping->width(), 49);
    // A wrapping label keeps the width it was given and sets its height to its line count: one
    // line here.
    EXPECT_EQ(wrapping->height(), metrics.height());
    wrapping->SetCaption("Comments and more words");
    EXPECT_EQ(wrapping->width(), 49);
    // The longer caption wraps to three lines or more within the same 49 pixels.
    EXPECT_GE(wrapping->height(), 3 * metrics.height());
}

TEST_F(ControlsTest, APanelDrawsALoweredThenARaisedBevel)
{
    auto* panel = new TPanel(&window_);
    panel->setGeometry(0, 0, 20, 20);
    const QImage image = panel->grab().toImage();
    const QRgb shadow = panel->palette().color(QPalette::Dark).rgb();
    const QRgb highlight = panel->palette().color(QPalette::Light).rgb();
    // Rows 0 and 19 are the outer ring, dark above and light below; rows 1 and 18 are the inner
    // ring, with the colours reversed.
    EXPECT_EQ(image.pixel(5, 0), shadow);     // outer top: lowered
    EXPECT_EQ(image.pixel(5, 19), highlight); // outer bottom
    EXPECT_EQ(image.pixel(5, 1), highlight);  // inner top: raised
    EXPECT_EQ(image.pixel(5, 18), shadow);    // inner bottom
    // Column 0 is the outer left edge, which is dark; column 18 is the inner right edge, which is
    // also dark.
    EXPECT_EQ(image.pixel(0, 5), shadow);
    EXPECT_EQ(image.pixel(18, 5), shadow);
}

TEST_F(ControlsTest, ShowMessageHasTheTitleNoIconAndOneOkForEnterAndEsc)
{
    // Runs once with Return and once with Escape, since both must answer the single button.
    for (bool escape : {false, true}) {
        bool answered = false;
        test::WhenModal([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                        [&](QWidget* w) {
                            auto* box = static_cast<QMessageBox*>(w);
                            EXPECT_EQ(box->windowTitle(), QStringLiteral("Ruvelt"));
                            EXPECT_EQ(box->text(), QStringLiteral("Please put a number in between 1 and 100"));
                            EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
                            ASSERT_EQ(box->buttons().size(), 1);
                            EXPECT_EQ(box->defaultButton(), box->buttons().front());
                            EXPECT_EQ(box->escapeButton(), box->buttons().front());
                            EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
                            // The box counts as centred on its screen when its frame's centre is
                            // within 2 pixels, measured as x plus y distance.
                            const QPoint offCentre = box->frameGeometry().center() - box->screen()->geometry().center();
                            EXPECT_LE(offCentre.manhattanLength(), 2);
                            QTest::keyClick(box, escape ? Qt::Key_Escape : Qt::Key_Return);
                            answered = true;
                        });
        ShowMessage("Please put a number in between 1 and 100");
        // ShowMessage returns only after the box is closed, so the answer has already run here.
        EXPECT_TRUE(answered);
    }
}

class FileDialogTest : public ControlsTest {
protected:
    // folder_ is declared before the dialogs, so it exists when they are built and outlives them.
    FileDialogTest() : saveDialog_(&window_), openDialog_(&window_)
    {
        // The part before the bar is what the filter list shows; the part after it gives the
        // patterns, separated by commas.
        saveDialog_.SetFilter("JPEG Image File (*.jpg)|*.jpg,*.jpeg");
        saveDialog_.SetDefaultExt("Jpg");
        openDialog_.SetFilter("Bitmaps (*.bmp)|*.bmp");
        // The temporary folder becomes the current folder, so a name typed without a folder lands
        // there.
        QDir::setCurrent(QString::fromStdString(folder_.Path().string()));
    }
    QString InFolder(const std::string& name) const { return QString::fromStdString(folder_.File(name)); }

    test::TempDir folder_;
    TSaveDialog saveDialog_;
    TOpenDialog openDialog_;
};

TEST_F(FileDialogTest, TheSaveDialogAppendsTheDefaultExtensionOnlyWhereThereIsNone)
{
    const std::pair<std::string, std::string> cases[] = {
        {"photo", "photo.Jpg"}, {"photo.jpeg", "photo.jpeg"}, {"photo.bmp", "photo.bmp"}};
    for (const auto& [typed, returned] : cases) {
        test::AnswerFileDialog(InFolder(typed));
        ASSERT_TRUE(saveDialog_.Execute()) << typed;
        EXPECT_EQ(saveDialog_.FileName(), folder_.File(returned));
    }
}

TEST_F(FileDialogTest, AnExistingFileIsChosenWithoutAQuestion)
{
    test::TempDir other;
    const std::string existing = other.Write("old.jpg", {1});
    test::AnswerFileDialog(QString::fromStdString(existing));
    ASSERT_TRUE(saveDialog_.Execute());
    // An existing file is returned without a question and kept by its full name.
    EXPECT_EQ(saveDialog_.FileName(), existing);
    // The confirmed name's folder is now the current one.
    EXPECT_EQ(QDir::currentPath().toStdString(), other.Path().string());
}

TEST_F(FileDialogTest, ATypedNameOfAMissingFileIsReturnedAsTyped)
{
    const QString missing = InFolder("no-such-folder/missing.bmp");
    test::AnswerFileDialog(missing);
    ASSERT_TRUE(openDialog_.Execute());
    // Neither the file nor its folder needs to exist; the name comes back exactly as typed.
    EXPECT_EQ(openDialog_.FileName(), missing.toStdString());
}

TEST_F(FileDialogTest, CancellingLeavesTheNameAsItWas)
{
    openDialog_.SetFileName("/somewhere/before.bmp");
    test::AnswerFileDialog(QString());
    // An empty answer presses Escape, so Execute returns false and FileName keeps its earlier
    // value.
    EXPECT_FALSE(openDialog_.Execute());
    EXPECT_EQ(openDialog_.FileName(), "/somewhere/before.bmp");
}

TEST_F(FileDialogTest, ANameLongerThan259CharactersIsNoAnswer)
{
    const std::string folderName = folder_.Path().string();
    // The folder name, one slash, the a's and .bmp add up to exactly 259 characters, whatever the
    // folder's length: n + 1 + (259 − n − 5) + 4.
    const std::string fits = folderName + "/" + std::string(259 - folderName.size() - 5, 'a') + ".bmp";
    ASSERT_EQ(fits.size(), 259u);
    test::AnswerFileDialog(QString::fromStdString(fits));
    EXPECT_TRUE(openDialog_.Execute());
    EXPECT_EQ(openDialog_.FileName(), fits);

    // The same sum with 260 gives one character more.
    const std::string tooLong = folderName + "/" + std::string(260 - folderName.size() - 5, 'a') + ".bmp";
    test::AnswerFileDialog(QString::fromStdString(tooLong));
    EXPECT_FALSE(openDialog_.Execute());
    // A refused name leaves FileName at the last accepted one.
    EXPECT_EQ(openDialog_.FileName(), fits);
}

TEST_F(FileDialogTest, TheDialogOffersTheLastNameAndShowsTheFilterAsWritten)
{
    const std::string last = folder_.Write("last.jpeg", {1});
    saveDialog_.SetFileName(last);
    QString offered, shownFilter;
    bool modal = false;
    test::AnswerFileDialog(QString(), [&](QFileDialog* dialog) {
        // fileNameEdit and fileTypeCombo are children of Qt's own widget dialog, which is only
        // used because the native dialog is turned off.
        offered = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        shownFilter = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText();
        modal = dialog->windowModality() == Qt::ApplicationModal;
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    });
    EXPECT_FALSE(saveDialog_.Execute());
    // Only the last name's file part is offered, and the filter list shows the description exactly
    // as SetFilter wrote it.
    EXPECT_EQ(offered, QStringLiteral("last.jpeg"));
    EXPECT_EQ(shownFilter, QStringLiteral("JPEG Image File (*.jpg)"));
    EXPECT_TRUE(modal);
}

TEST_F(FileDialogTest, TheSaveFilterListsBothKindsOfJpegName)
{
    // Three of the names match the JPEG filter, including the upper-case D.JPG; c.png must not be
    // listed.
    for (const char* name : {"a.jpg", "b.jpeg", "c.png", "D.JPG"})
        folder_.Write(name, {1});
    saveDialog_.SetFileName(folder_.File("new.jpg"));
    QStringList listed;
    test::AnswerFileDialog(QString(), [&](QFileDialog* dialog) {
        auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        ASSERT_NE(view, nullptr);
        // The file list fills in after the dialog opens, so this waits up to 100 × 20 ms for three
        // rows before reading them.
        for (int wait = 0; wait < 100 && view->model()->rowCount(view->rootIndex()) < 3; ++wait)
            QTest::qWait(20);
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
    });
    saveDialog_.Execute();
    // Sorted without regard to case, so the comparison does not depend on the order the view lists
    // them in.
    listed.sort(Qt::CaseInsensitive);
    EXPECT_EQ(listed, (QStringList{"a.jpg", "b.jpeg", "D.JPG"}));
}

// The controls without an application object: they reach the program only
// through the host it installs.
class RecordingHost final : public ControlHost {
public:
    // Counts each dispatch and runs the handler directly, with no catch-all around it.
    void Dispatch(const std::function<void()>& handler) noexcept override
    {
        ++dispatched;
        handler();
    }
    void DispatchPaint(const std::function<void()>& paint) noexcept override { paint(); }
    QString Title() const override { return QStringLiteral("Recorder"); }

    int dispatched = 0;
};

class ControlHostTest : public ::testing::Test {
protected:
    // Uninstalls the host, since each test's host is a local that is gone once the test ends.
    ~ControlHostTest() override { InstallControlHost(nullptr); }

    // argc_, name_ and argv_ are declared before qt_ so they exist before it is built and still
    // exist while it is alive. name_ holds the 8 letters of controls plus the terminator.
    int argc_ = 1;
    char name_[9] = "controls";
    char* argv_[2] = {name_, nullptr};
    QApplication qt_{argc_, argv_};
};

TEST_F(ControlHostTest, EveryControlEventRunsThroughTheInstalledHost)
{
    RecordingHost host;
    InstallControlHost(&host);
    TButton button(nullptr);
    TComboBox box(nullptr);
    TMenuItem item(nullptr);
    std::vector<QString> ran;
    button.OnClick = [&](TObject*) { ran.push_back("button"); };
    box.OnChange = [&](TObject*) { ran.push_back(box.currentText()); };
    item.OnClick = [&](TObject*) { ran.push_back("item"); };

    button.Click();
    // Inserting into the edit field raises a change here, unlike SetText in the test above.
    box.lineEdit()->insert(QStringLiteral("7"));
    item.trigger();
    EXPECT_EQ(ran, (std::vector<QString>{"button", "7", "item"}));
    // Three kinds of event, one dispatch each.
    EXPECT_EQ(host.dispatched, 3);
    EXPECT_EQ(CurrentControlHost().Title(), QStringLiteral("Recorder"));
}

TEST_F(ControlHostTest, WithoutAHostAFailureStopsAtTheControlAndIsWrittenToStandardError)
{
    TButton button(nullptr);
    bool after = false;
    button.OnClick = [&](TObject*) {
        throw EReadError("Stream read error");
        after = true;
    };
    testing::internal::CaptureStderr();
    button.Click();
    // With no host, the failure is printed as ruvelt, a colon and the message, and the handler
    // stops at the throw.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ruvelt: Stream read error\n");
    EXPECT_FALSE(after);
    // With no host installed, the title comes from the default host.
    EXPECT_EQ(CurrentControlHost().Title(), QStringLiteral("toolkit_tests"));
}

TEST_F(ControlHostTest, APressedButtonGivesItsModalResultBeforeItsHandlerRuns)
{
    TButton button(nullptr);
    button.SetModalResult(mrOk);
    std::vector<std::string> order;
    // Records the modal result when the button gives one; with mrNone the signal does not come.
    QObject::connect(&button, &TButton::ModalResultGiven, [&](int result) { order.push_back("result " + std::to_string(result)); });
    button.OnClick = [&](TObject*) { order.push_back("click"); };
    button.Click();
    button.SetModalResult(mrNone);
    button.Click();
    // The result is given before the click handler runs, and mrOk arrives as 1.
    EXPECT_EQ(order, (std::vector<std::string>{"result 1", "click", "click"}));
}

} // namespace
} // namespace ruvelt
