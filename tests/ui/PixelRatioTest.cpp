// The layouts at Qt's device-pixel ratio 2 (QT_SCALE_FACTOR=2, what a 200 %
// desktop or a font dpi of 192 gives): the scaling rule sees the same text
// height as at ratio 1, so every position and size stays as designed in
// logical pixels and the ratio doubles them all; the 8-point face has no
// strike for 22 device pixels, so its narrowed stand-in draws the text; and
// the offscreen screen, 400 x 400 logical pixels at this ratio, still holds
// both windows.

#include "tests/ui/MainWindowTest.h"
#include "toolkit/window/Fonts.h"

#include <QScreen>

namespace ruvelt::test {
namespace {

// Set before any test makes its application object; this program runs
// these tests only.
class RatioOf2 : public ::testing::Environment {
public:
    void SetUp() override { qputenv("QT_SCALE_FACTOR", QByteArrayLiteral("2")); }
};
::testing::Environment* const ratioOf2 = ::testing::AddGlobalTestEnvironment(new RatioOf2);

using PixelRatioTest = MainWindowTest;

TEST_F(PixelRatioTest, TheLayoutKeepsItsDesignedLogicalSizesAndTheTextIsDrawnInAScalableFace)
{
    ASSERT_EQ(Form1->screen()->devicePixelRatio(), 2.0);
    ASSERT_EQ(Form1->screen()->logicalDotsPerInchY(), 96);

    const std::pair<QWidget*, QRect> controls[] = {
        {Form1->Image1, {26, 0, 113, 113}},   {Form1->Button2, {0, 116, 75, 25}},
        {Form1->Button1, {93, 116, 75, 25}},  {Form1->ComboBox1, {101, 146, 52, 21}},
        {AboutBox->Panel1, {8, 8, 281, 185}}, {AboutBox->OKButton, {111, 196, 75, 29}},
    };
    for (const auto& [control, designed] : controls)
        EXPECT_EQ(control->geometry(), designed) << control->objectName().toStdString();
    EXPECT_EQ(AboutBox->ClientArea()->size(), QSize(298, 227));
    EXPECT_EQ(Form1->ComboBox1->ItemHeight(), 13);

    // No 1x bitmap spread over 2x pixels: the window font, the menus' and
    // message boxes' font and the 12-point labels are all scalable.
    const std::pair<const char*, QFont> fonts[] = {
        {"window", Form1->font()},
        {"About box", AboutBox->Label4->font()},
        {"application", QApplication::font()},
    };
    for (const auto& [what, font] : fonts) {
        EXPECT_EQ(font.family(), "Liberation Sans") << what;
        EXPECT_EQ(font.pixelSize(), 11) << what;
        EXPECT_EQ(font.stretch(), 93) << what;
    }
    EXPECT_EQ(Form1->Label2->font().family(), "Liberation Sans");
    EXPECT_EQ(Form1->Label2->font().pixelSize(), 16);
    EXPECT_EQ(Form1->Label2->font().stretch(), QFont::Unstretched);
}

TEST_F(PixelRatioTest, EveryAboutBoxCaptionEndsBeforeItsValue)
{
    const std::pair<TLabel*, TLabel*> pairs[] = {{AboutBox->ProductName, AboutBox->Label1},
                                                 {AboutBox->Version, AboutBox->Label2},
                                                 {AboutBox->Copyright, AboutBox->Label3},
                                                 {AboutBox->Comments, AboutBox->Label4}};
    for (const auto& [caption, value] : pairs) {
        const int textEnd = caption->x() + QFontMetrics(caption->font()).horizontalAdvance(caption->Caption());
        EXPECT_LE(textEnd, value->x()) << caption->Caption().toStdString();
        EXPECT_LE(caption->geometry().right(), value->x()) << caption->Caption().toStdString();
    }
    for (TLabel* label : AboutBox->Panel1->findChildren<TLabel*>())
        EXPECT_LE(label->geometry().right(), AboutBox->Panel1->width() - 3) << label->Caption().toStdString();
}

TEST_F(PixelRatioTest, BothWindowsLieOnTheScreen)
{
    const QRect screen = Form1->screen()->availableGeometry();
    ASSERT_FALSE(screen.contains(QRect(QPoint(341, 208), Form1->frameGeometry().size())))
        << "the designed corner leaves room for the window";
    EXPECT_TRUE(screen.contains(Form1->frameGeometry())) << "main window";
    Form1->About1->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(AboutBox));
    EXPECT_TRUE(screen.contains(AboutBox->frameGeometry())) << "About box";
}

} // namespace
} // namespace ruvelt::test
