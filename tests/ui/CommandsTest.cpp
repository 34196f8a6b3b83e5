// The main window's commands, driven as a user drives them: clicks into the
// window, answers typed into the real dialogs, messages read off the boxes.

#include "imaging/conversion/Convert.h"
#include "tests/support/TempDir.h"
#include "tests/ui/MainWindowTest.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <filesystem>

namespace ruvelt::test {
namespace {

// Each test gets a fresh temporary folder. Load and Convert arm the file dialog's answer before
// they click, because the click waits inside the modal dialog until the timer answers it.
class CommandsTest : public MainWindowTest {
protected:
    // A 2 x 2 picture: red, green over blue, white.
    std::string WriteSmallBitmap(const std::string& name)
    {
        return folder_.Write(name, Bmp24(2, 2, [](int x, int y) {
            // Indexed [y][x], so the top row is red then green and the bottom row is blue then
            // white, as the picture is described above.
            const Rgb colours[2][2] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 255}}};
            return colours[y][x];
        }));
    }
    void Load(const std::string& fileName)
    {
        AnswerFileDialog(QString::fromStdString(fileName));
        // The click goes to the window rather than to the button, so modality applies as it would
        // to a user's click.
        ClickInWindow(Form1->Button2);
    }
    void Convert(const std::string& typedName)
    {
        AnswerFileDialog(QString::fromStdString(typedName));
        ClickInWindow(Form1->Button1);
    }
    // Grabs the control as it paints now, so x and y are pixels in the 113 x 113 preview, not in
    // the bitmap.
    QColor PreviewAt(int x, int y) const { return Form1->Image1->grab().toImage().pixelColor(x, y); }

    TempDir folder_;
};

TEST_F(CommandsTest, LoadShowsTheBitmapStretchedAndEnablesConvert)
{
    const std::string file = WriteSmallBitmap("small.bmp");
    Load(file);
    EXPECT_EQ(Form1->OpenDialog1->FileName(), file);
    ASSERT_NE(Form1->Image1->Picture().Graphic(), nullptr);
    EXPECT_TRUE(Form1->Button1->isEnabled());
    EXPECT_EQ(Form1->Button2->Caption(), "Load");
    EXPECT_TRUE(Form1->Button2->isEnabled());
    // Each pixel becomes a block of about 56 x 56 in the 113 x 113 square.
    EXPECT_EQ(PreviewAt(10, 10), QColor(255, 0, 0));
    // 113 split over 2 source pixels gives blocks of about 56.5, so column 102 lies well inside
    // the second source column and row 102 inside the second row.
    EXPECT_EQ(PreviewAt(102, 10), QColor(0, 255, 0));
    EXPECT_EQ(PreviewAt(10, 102), QColor(0, 0, 255));
    EXPECT_EQ(PreviewAt(112, 112), QColor(255, 255, 255));
}

TEST_F(CommandsTest, AfterALoadNoControlHasTheFocusAndSpaceStartsNothing)
{
    Load(WriteSmallBitmap("small.bmp"));
    // The window itself holds the focus, so no button is there for Space to press.
    EXPECT_EQ(QApplication::focusWidget(), Form1);

    bool dialogOpened = false;
    // Polls every 10 ms for a file dialog and rejects any it finds. A wrongly started Load
    // therefore neither blocks the test nor goes unseen.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialogOpened = true;
            dialog->reject();
        }
    });
    watch.start(10);
    QTest::keyClick(Form1, Qt::Key_Space);
    ProcessEvents(50);
    EXPECT_FALSE(dialogOpened);
}

TEST_F(CommandsTest, CancellingTheOpenDialogChangesNothing)
{
    const std::string file = WriteSmallBitmap("small.bmp");
    Load(file);
    // Comparing the graphic's address shows whether the picture was replaced; an equal pointer
    // means no new graphic was made.
    TGraphic* before = Form1->Image1->Picture().Graphic();
    AnswerFileDialog(QString());
    ClickInWindow(Form1->Button2);
    EXPECT_EQ(Form1->OpenDialog1->FileName(), file);
    EXPECT_EQ(Form1->Image1->Picture().Graphic(), before);
    EXPECT_EQ(Form1->Button2->Caption(), "Load");
}

TEST_F(CommandsTest, TheOpenDialogOffersTheLastConfirmedName)
{
    const std::string file = WriteSmallBitmap("small.bmp");
    Load(file);
    QString offered, filter;
    // The inspect callback sees the dialog before it is answered. value(0) yields an empty string
    // when nothing is selected, which would fail the name check instead of throwing.
    AnswerFileDialog(QString(), [&](QFileDialog* dialog) {
        offered = dialog->selectedFiles().value(0);
        filter = dialog->selectedNameFilter();
    });
    ClickInWindow(Form1->Button2);
    EXPECT_EQ(offered.toStdString(), file);
    EXPECT_TRUE(filter.startsWith("Bitmaps (*.bmp)"));
}

TEST_F(CommandsTest, ANameInCapitalsLoadsAsABitmapAndAnEmptyFileAsAnEmptyPicture)
{
    Load(WriteSmallBitmap("SMALL.BMP"));
    ASSERT_NE(Form1->Image1->Picture().Graphic(), nullptr);
    EXPECT_EQ(Form1->Image1->Picture().Graphic()->Width(), 2);

    // Armed before the load, so a box opened by the empty file would be recorded. The checks below
    // expect none.
    const auto shown = AnswerMessageBoxes();
    Load(folder_.Write("empty.bmp", {}));
    ProcessEvents();
    EXPECT_TRUE(shown->empty());
    ASSERT_NE(Form1->Image1->Picture().Graphic(), nullptr);
    EXPECT_TRUE(Form1->Image1->Picture().Graphic()->Empty());
    EXPECT_TRUE(Form1->Button1->isEnabled());
    // Nothing is drawn: the window's colour shows through.
    EXPECT_EQ(PreviewAt(56, 56), Form1->palette().color(QPalette::Button));
}

TEST_F(CommandsTest, AFailedLoadIsShownAndLeavesThePreviewButTakesTheName)
{
    const std::string good = WriteSmallBitmap("good.bmp");
    // 62 zero bytes with its first two changed. Unlike the 10-byte file, this one gets the
    // not-valid message rather than a read error.
    Bytes notBitmap(62, 0);
    notBitmap[0] = 'X';
    notBitmap[1] = 'Y';
    struct Case {
        std::string fileName;
        std::string shown;
    };
    const Case cases[] = {
        {folder_.Write("photo.png", {1, 2, 3}), "Unknown picture file extension (.png)"},
        {folder_.File("PHOTO.PNG"), "Unknown picture file extension (.PNG)"},
        {folder_.File("missing.gif"), "Unknown picture file extension (.gif)"},
        {folder_.File("noextension"), "Unknown picture file extension (.)"},
        {folder_.File("missing.bmp"), "Cannot open file " + folder_.File("missing.bmp") + "."},
        {folder_.Write("ten.bmp", Bytes(10, 'B')), "Stream read error."},
        {folder_.Write("notbm.bmp", notBitmap), "Bitmap image is not valid."},
    };
    // The first pass starts with no picture, so Convert stays disabled. The second starts after a
    // good load, so every failure must leave the good graphic and an enabled Convert.
    for (bool loadedBefore : {false, true}) {
        if (loadedBefore)
            Load(good);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.fileName);
            TGraphic* before = Form1->Image1->Picture().Graphic();
            // A new list for each case, so a size of 1 counts only this load's message.
            const auto shown = AnswerMessageBoxes();
            Load(c.fileName);
            ASSERT_EQ(shown->size(), 1u);
            EXPECT_EQ(shown->front().text.toStdString(), c.shown);
            EXPECT_EQ(shown->front().caption, "Ruvelt");
            EXPECT_EQ(shown->front().icon, QMessageBox::Critical);
            EXPECT_EQ(Form1->Image1->Picture().Graphic(), before);
            EXPECT_EQ(Form1->OpenDialog1->FileName(), c.fileName);
            EXPECT_EQ(Form1->Button1->isEnabled(), loadedBefore);
            // Load is ready again for the next file.
            EXPECT_EQ(Form1->Button2->Caption(), "Load");
            EXPECT_TRUE(Form1->Button2->isEnabled());
        }
    }
}

TEST_F(CommandsTest, LoadShowsItsBusyStateBeforeTheReadBegins)
{
    // A picture kind whose reader looks at the window while it reads.
    static QString captionWhileReading;
    static bool enabledWhileReading = true;
    class Watching final : public TGraphic {
    public:
        int Width() const override { return 1; }
        int Height() const override { return 1; }
        void LoadFromStream(TStream&) override
        {
            captionWhileReading = Form1->Button2->Caption();
            enabledWhileReading = Form1->Button2->isEnabled();
        }
        void Draw(TCanvas&, const TRect&) override {}
    };
    // Maps the extension "watching" to the Watching factory, so loading busy.watching runs
    // Watching::LoadFromStream while the button still shows its busy state.
    TPicture::RegisterFileFormat("watching", "Watching", [] { return std::unique_ptr<TGraphic>(new Watching); });
    Load(folder_.Write("busy.watching", {1}));
    EXPECT_EQ(captionWhileReading, "Loading...");
    EXPECT_FALSE(enabledWhileReading);
    EXPECT_EQ(Form1->Button2->Caption(), "Load");
}

TEST_F(CommandsTest, ConvertWritesWhatTheConverterMakesOfTheSourceAtTheBoxsQuality)
{
    const std::string source = WriteSmallBitmap("small.bmp");
    Load(source);
    Form1->ComboBox1->SetText("75");
    // Typed without an extension; the saved name below ends in ".Jpg", so the save dialog supplies
    // that extension.
    Convert(folder_.File("photo"));
    const std::string target = folder_.File("photo.Jpg");
    EXPECT_EQ(Form1->SaveDialog1->FileName(), target);
    EXPECT_EQ(Form1->Button1->Caption(), "Convert");
    EXPECT_TRUE(Form1->Button1->isEnabled());

    const std::string expected = folder_.File("expected.jpg");
    // The expected bytes come from converting the same source at the same quality text, so the
    // test compares whole files byte for byte, not just their size.
    ConvertBitmapFile(source, "75", expected);
    const Bytes written = ReadFileBytes(target);
    ASSERT_GT(written.size(), 4u);
    EXPECT_EQ(written, ReadFileBytes(expected));
}

TEST_F(CommandsTest, TheSaveDialogKeepsTheNamesExtensionWhenItHasOne)
{
    Load(WriteSmallBitmap("small.bmp"));
    for (const char* typed : {"photo.jpeg", "photo.bmp"}) {
        Convert(folder_.File(typed));
        EXPECT_EQ(Form1->SaveDialog1->FileName(), folder_.File(typed));
        EXPECT_FALSE(ReadFileBytes(folder_.File(typed)).empty()) << typed;
    }
}

TEST_F(CommandsTest, ConvertReadsTheSourceAgainAndReplacesAnExistingTarget)
{
    const std::string source = WriteSmallBitmap("small.bmp");
    Load(source);
    const std::string target = folder_.Write("out.jpg", {'o', 'l', 'd'});
    // The file changes on disk after the preview was made.
    WriteFileBytes(source, Bmp24(3, 1, [](int, int) { return Rgb{9, 9, 9}; }));
    const auto shown = AnswerMessageBoxes();
    Convert(target);
    ProcessEvents();
    EXPECT_TRUE(shown->empty());
    const std::string expected = folder_.File("expected.jpg");
    // "100" because the box was left untouched here and the expected output matches its default
    // quality.
    ConvertBitmapFile(source, "100", expected);
    EXPECT_EQ(ReadFileBytes(target), ReadFileBytes(expected));
}

TEST_F(CommandsTest, CancellingTheSaveDialogChangesNothing)
{
    Load(WriteSmallBitmap("small.bmp"));
    AnswerFileDialog(QString());
    ClickInWindow(Form1->Button1);
    // A cancelled save leaves the dialog's name empty, since no save had been confirmed before.
    EXPECT_EQ(Form1->SaveDialog1->FileName(), "");
    EXPECT_EQ(Form1->Button1->Caption(), "Convert");
    EXPECT_TRUE(Form1->Button1->isEnabled());
}

TEST_F(CommandsTest, AFailedConvertIsShownWritesNothingAndLeavesConvertReady)
{
    const std::string source = WriteSmallBitmap("small.bmp");
    Load(source);
    struct Case {
        std::function<void()> arrange;
        std::string target, shown;
    };
    // The cases run in order and each arrange step builds on the last: the second restores the
    // quality and corrupts the source, and the third rewrites a valid source so that only the
    // missing folder fails.
    const Case cases[] = {
        {[&] { Form1->ComboBox1->SetText("abc"); }, folder_.File("a.jpg"), "'abc' is not a valid integer value."},
        {[&] {
             Form1->ComboBox1->SetText("100");
             WriteFileBytes(source, Bytes(10, 'B'));
         },
         folder_.File("b.jpg"), "Stream read error."},
        {[&] { WriteSmallBitmap("small.bmp"); }, folder_.File("no-such-folder/c.jpg"),
         "Cannot create file " + folder_.File("no-such-folder/c.jpg") + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        c.arrange();
        const auto shown = AnswerMessageBoxes();
        Convert(c.target);
        ASSERT_EQ(shown->size(), 1u);
        EXPECT_EQ(shown->front().text.toStdString(), c.shown);
        // No partial output is left on failure. In the third case the folder does not exist, so
        // neither does the file.
        EXPECT_FALSE(std::filesystem::exists(c.target));
        EXPECT_EQ(Form1->SaveDialog1->FileName(), c.target);
        EXPECT_EQ(Form1->Button1->Caption(), "Convert");
        EXPECT_TRUE(Form1->Button1->isEnabled());
    }
}

TEST_F(CommandsTest, ConvertUsesTheNameOfTheLastConfirmedLoadEvenWhenItFailed)
{
    Load(WriteSmallBitmap("small.bmp"));
    // A bitmap under a name the picture holder does not know.
    const std::string dib = folder_.Write("other.dib", Bmp24(1, 1, [](int, int) { return Rgb{1, 2, 3}; }));
    const auto shown = AnswerMessageBoxes();
    // This load fails on the unknown extension, but the dialog still takes the name. Convert then
    // reads that file, which is a valid bitmap, so the output matches it rather than small.bmp.
    Load(dib);
    Convert(folder_.File("fromdib.jpg"));
    ASSERT_EQ(shown->size(), 1u); // the failed load only
    const std::string expected = folder_.File("expected.jpg");
    ConvertBitmapFile(dib, "100", expected);
    EXPECT_EQ(ReadFileBytes(folder_.File("fromdib.jpg")), ReadFileBytes(expected));
}

class QualityBoxTest : public CommandsTest {
protected:
    QualityBoxTest()
    {
        // Focus is given first so that the key clicks and edits below act through the focused line
        // edit.
        Form1->ComboBox1->setFocus();
        edit_ = Form1->ComboBox1->lineEdit();
    }
    QLineEdit* edit_ = nullptr;
};

TEST_F(QualityBoxTest, EmptyingTheBoxIsAnsweredOnceAndPutsBack100)
{
    // Three routes to an empty box: Delete on a selection, typing then Backspace, and Cut. Each
    // must produce exactly one message.
    const std::function<void(QLineEdit*)> emptyings[] = {
        [](QLineEdit* e) {
            e->selectAll();
            QTest::keyClick(e, Qt::Key_Delete);
        },
        [](QLineEdit* e) {
            e->selectAll();
            QTest::keyClicks(e, "7");
            QTest::keyClick(e, Qt::Key_Backspace);
        },
        [](QLineEdit* e) {
            e->selectAll();
            e->cut();
        },
    };
    for (const auto& empty : emptyings) {
        const auto shown = AnswerMessageBoxes();
        empty(edit_);
        ProcessEvents();
        ASSERT_EQ(shown->size(), 1u);
        EXPECT_EQ(shown->front().text, "Please put a number in between 1 and 100");
        EXPECT_EQ(shown->front().caption, "Ruvelt");
        EXPECT_EQ(shown->front().icon, QMessageBox::NoIcon);
        EXPECT_EQ(Form1->ComboBox1->Text(), "100");
    }
}

TEST_F(QualityBoxTest, EscClosesTheMessageWith100PutBackAsWell)
{
    // Closes each box with Esc instead of Enter. The box still puts back 100.
    const auto shown = AnswerMessageBoxes(true);
    edit_->selectAll();
    QTest::keyClick(edit_, Qt::Key_Backspace);
    EXPECT_EQ(shown->size(), 1u);
    EXPECT_EQ(Form1->ComboBox1->Text(), "100");
}

TEST_F(QualityBoxTest, AnyOtherTextPassesWithoutAMessage)
{
    const auto shown = AnswerMessageBoxes();
    // Each selectAll and keyClicks pair replaces the whole text. Out-of-range numbers, letters and
    // a lone space all pass, and only emptying is answered.
    for (const char* text : {"0", "101", "abc", "-5", " "}) {
        edit_->selectAll();
        QTest::keyClicks(edit_, text);
        EXPECT_EQ(Form1->ComboBox1->Text(), text);
    }
    Form1->ComboBox1->showPopup();
    // Picking row 20 from the popup is expected to give "1", and like typed text it passes without
    // a message.
    Form1->ComboBox1->view()->setCurrentIndex(Form1->ComboBox1->view()->model()->index(20, 0));
    QTest::keyClick(Form1->ComboBox1->view(), Qt::Key_Return);
    EXPECT_EQ(Form1->ComboBox1->Text(), "1");
    ProcessEvents();
    EXPECT_TRUE(shown->empty());
}

} // namespace
} // namespace ruvelt::test
