// The catch-all and its default error box, and the start-up failure box.

#include "imaging/picture/Picture.h"
#include "runtime/Exception.h"
#include "tests/support/TempDir.h"
#include "tests/toolkit/GuiTest.h"
#include "toolkit/application/StartupFailure.h"
#include "toolkit/controls/Image.h"

#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace ruvelt {
namespace {

// Each test gets the TApplication that GuiTest builds, titled Ruvelt, which is the caption checked
// below.
class CatchAllTest : public ::testing::Test, public test::GuiTest {};

TEST_F(CatchAllTest, AFailureIsShownInTheErrorBoxUnderTheFullStopRule)
{
    struct Case {
        std::string message;
        QString shown;
    };
    // Going by these cases, a full stop is added after a letter and even after a question mark. It
    // is not added after a full stop, a closing bracket or a space, or to an empty text.
    const Case cases[] = {
        {"Cannot open file /tmp/photo", "Cannot open file /tmp/photo."},
        {"Stream read error", "Stream read error."},
        {"Unknown picture file extension (.png)", "Unknown picture file extension (.png)"},
        {"Already a sentence.", "Already a sentence."},
        {"Are you sure?", "Are you sure?."},
        {"Trailing space ", "Trailing space "},
        {"", ""},
    };
    for (const Case& c : cases) {
        // A fresh recorder is made each round. The previous round's recorder stops its timer once
        // its list is released at the end of that round.
        const auto shown = test::AnswerMessageBoxes();
        bool after = false;
        // Dispatch returns only after the box has been shown and answered by the recorder's timer,
        // so the checks can follow straight after it.
        Application->Dispatch([&] {
            throw EFOpenError(c.message);
            after = true;
        });
        ASSERT_EQ(shown->size(), 1u) << c.message;
        EXPECT_EQ(shown->front().text, c.shown);
        EXPECT_EQ(shown->front().caption, QStringLiteral("Ruvelt"));
        EXPECT_EQ(shown->front().icon, QMessageBox::Critical);
        EXPECT_EQ(shown->front().buttons, 1);
        // The throw ended the handler, so the line after it never ran.
        EXPECT_FALSE(after);
    }
}

TEST_F(CatchAllTest, OtherExceptionsAreShownByTheirText)
{
    const auto shown = test::AnswerMessageBoxes();
    // std::bad_alloc gets its own fixed text. Any other std::exception shows its message under the
    // same full-stop rule.
    Application->Dispatch([] { throw std::bad_alloc(); });
    Application->Dispatch([] { throw std::runtime_error("no luck"); });
    ASSERT_EQ(shown->size(), 2u);
    EXPECT_EQ((*shown)[0].text, QStringLiteral("Out of memory."));
    EXPECT_EQ((*shown)[1].text, QStringLiteral("no luck."));
}

TEST_F(CatchAllTest, AnAbortIsDroppedSilently)
{
    const auto shown = test::AnswerMessageBoxes();
    bool ranOn = false;
    // An abort shows no box, and the next dispatched handler still runs.
    Application->Dispatch([] { throw EAbort("unseen"); });
    Application->Dispatch([&] { ranOn = true; });
    // Running events for 50 ms lets a box that opened late still be recorded.
    test::ProcessEvents(50);
    EXPECT_TRUE(shown->empty());
    EXPECT_TRUE(ranOn);
}

TEST_F(CatchAllTest, TheErrorBoxIsModalAndGivesTheActiveWindowBack)
{
    QWidget window;
    window.resize(100, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    bool modalToAll = false;
    bool otherWindowBlocked = false;
    // The box is examined from inside its own modal loop while it is open, then answered with
    // Return.
    test::WhenModal([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                    [&](QWidget* box) {
                        modalToAll = box->windowModality() == Qt::ApplicationModal;
                        otherWindowBlocked = QApplication::activeModalWidget() == box && window.isVisible();
                        QTest::keyClick(box, Qt::Key_Return);
                    });
    Application->Dispatch([] { throw EReadError("Stream read error"); });
    EXPECT_TRUE(modalToAll);
    EXPECT_TRUE(otherWindowBlocked);
    // Once the box closes, activation returns to the window that had it before.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(QApplication::activeWindow(), &window);
}

TEST_F(CatchAllTest, AFailureReleasesTheMouseGrabFirst)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.grabMouse();
    ASSERT_EQ(QWidget::mouseGrabber(), &window);
    const auto shown = test::AnswerMessageBoxes();
    // An abort shows no box, so this proves the grab is released even when nothing is shown.
    Application->Dispatch([] { throw EAbort(""); });
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// A picture kind that fails when it is first drawn, as a JPEG picture may.
class FailingGraphic final : public TGraphic {
public:
    int Width() const override { return 4; }
    int Height() const override { return 4; }
    void LoadFromStream(TStream&) override {}
    void Draw(TCanvas&, const TRect&) override
    {
        ++draws;
        throw EInvalidGraphic("Cannot draw this picture");
    }
    // Counts draws across all instances; the test resets it before loading, so earlier tests do
    // not add to it.
    static inline int draws = 0;
};

TEST_F(CatchAllTest, AFailureWhilePaintingIsShownAfterThePaintAndOnlyOnce)
{
    // Registers the extension failing, so LoadFromFile creates a FailingGraphic. The file's three
    // bytes are ignored, since LoadFromStream reads nothing.
    TPicture::RegisterFileFormat("failing", "Failing pictures", [] { return std::unique_ptr<TGraphic>(new FailingGraphic); });
    test::TempDir folder;
    const std::string file = folder.Write("picture.failing", {1, 2, 3});

    QWidget window;
    window.resize(50, 50);
    auto* image = new TImage(&window);
    image->setGeometry(0, 0, 40, 40);
    image->SetStretch(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    FailingGraphic::draws = 0;
    image->Picture().LoadFromFile(file);

    const auto shown = test::AnswerMessageBoxes();
    // repaint paints at once, so Draw has already run and thrown by the next line.
    image->repaint();
    // No box opened inside the paint: it waits for the event loop.
    EXPECT_EQ(FailingGraphic::draws, 1);
    EXPECT_TRUE(shown->empty());
    // The box appears only once the event loop runs.
    test::ProcessEvents(100);
    ASSERT_EQ(shown->size(), 1u);
    EXPECT_EQ(shown->front().text, QStringLiteral("Cannot draw this picture."));

    // The failed picture is not drawn again, so the box does not come back.
    image->repaint();
    test::ProcessEvents(100);
    EXPECT_EQ(FailingGraphic::draws, 1);
    EXPECT_EQ(shown->size(), 1u);
}

TEST(StartupFailureTest, NamesTheClassTheModuleAndTheOffsetThenTheMessage)
{
    struct Case {
        std::exception_ptr failure;
        QString className, secondLine;
    };
    const Case cases[] = {
        {std::make_exception_ptr(EFOpenError("Cannot open file /x/Unit1.ui")), "EFOpenError", "Cannot open file /x/Unit1.ui."},
        {std::make_exception_ptr(EOutOfMemory("Out of memory.")), "EOutOfMemory", "Out of memory."},
        {std::make_exception_ptr(std::bad_alloc()), "EOutOfMemory", "Out of memory."},
        {std::make_exception_ptr(EInvalidGraphic("")), "EInvalidGraphic", ""},
        {std::make_exception_ptr(Exception("Ends in a bracket)")), "Exception", "Ends in a bracket)."},
    };
    for (const Case& c : cases) {
        // The address given is that of StartupFailureText itself, which lies in this test program,
        // so the module named must be toolkit_tests.
        const QString text = StartupFailureText(c.failure, reinterpret_cast<const void*>(&StartupFailureText));
        const QStringList lines = text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << text.toStdString();
        // The first line names the class, the module and an address of at least eight upper-case
        // hex digits, and ends in a full stop. std::bad_alloc is named EOutOfMemory.
        const QRegularExpression first(QStringLiteral("^Exception %1 in module toolkit_tests" RUVELT_EXE_SUFFIX " at [0-9A-F]{8,}\\.$").arg(c.className));
        EXPECT_TRUE(first.match(lines[0]).hasMatch()) << lines[0].toStdString();
        // The second line is the message under the full-stop rule; an empty message stays empty.
        EXPECT_EQ(lines[1], c.secondLine);
    }
}

} // namespace
} // namespace ruvelt
