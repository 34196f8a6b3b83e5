// The layouts on a screen of 120 pixels per inch, with Qt's own scaling off:
// the window font grows with the screen, and since "0" is then no longer 13
// pixels high, every position, size and control font grows by the new
// height over 13.

#include "tests/ui/MainWindowTest.h"
#include "toolkit/window/Fonts.h"

#include <QAbstractItemView>
#include <QScreen>

namespace ruvelt::test {
namespace {

// Set before any test makes its application object; this program runs
// these tests only.
class ScreenOf120Dpi : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("QT_ENABLE_HIGHDPI_SCALING", QByteArrayLiteral("0"));
        qputenv("QT_FONT_DPI", QByteArrayLiteral("120"));
    }
};
::testing::Environment* const screenOf120Dpi = ::testing::AddGlobalTestEnvironment(new ScreenOf120Dpi);

using ScalingTest = MainWindowTest;

TEST_F(ScalingTest, TheLayoutsFollowTheWindowFontsTextHeight)
{
    ASSERT_EQ(Form1->screen()->logicalDotsPerInchY(), 120);
    const int height = TextHeight(Form1->font());
    ASSERT_NE(height, kDesignedTextHeight);
    EXPECT_EQ(Form1->font().pixelSize(), 14); // 11 pixels at 96 dpi
    const auto scaled = [height](int value) { return MulDiv(value, height, kDesignedTextHeight); };

    const std::pair<QWidget*, QRect> controls[] = {
        {Form1->Image1, {26, 0, 113, 113}},   {Form1->Button2, {0, 116, 75, 25}},
        {Form1->Button1, {93, 116, 75, 25}},  {Form1->ComboBox1, {101, 146, 52, 21}},
        {AboutBox->Panel1, {8, 8, 281, 185}}, {AboutBox->OKButton, {111, 196, 75, 29}},
        {AboutBox->ProgramIcon, {8, 8, 65, 57}},
    };
    for (const auto& [control, designed] : controls)
        EXPECT_EQ(control->geometry(), QRect(scaled(designed.x()), scaled(designed.y()), scaled(designed.width()),
                                             scaled(designed.height())))
            << control->objectName().toStdString();
    EXPECT_EQ(Form1->ComboBox1->ItemHeight(), scaled(13));
    EXPECT_EQ(Form1->ComboBox1->view()->sizeHintForRow(0), scaled(13)) << "the rows of the list";
    for (const QPoint at : {Form1->Label2->pos(), Form1->Label1->pos()})
        EXPECT_EQ(at.y(), scaled(145));
    // The labels' own 12-point font: 16 pixels at 96 dpi, 20 at 120, then
    // scaled with the rest.
    EXPECT_EQ(Form1->Label2->font().pixelSize(), scaled(20));
    EXPECT_EQ(AboutBox->ClientArea()->size(), QSize(scaled(298), scaled(227)));
    // The main window still fits its controls, the labels as tall as their
    // grown font.
    QRect box;
    for (QWidget* control : std::initializer_list<QWidget*>{Form1->Image1, Form1->Button2, Form1->Button1,
                                                           Form1->Label2, Form1->ComboBox1, Form1->Label1})
        box = box.united(control->geometry());
    EXPECT_EQ(box.topLeft(), QPoint(0, 0));
    EXPECT_EQ(Form1->ClientArea()->size(), box.size());
    EXPECT_GT(box.width(), 168);
}

} // namespace
} // namespace ruvelt::test
