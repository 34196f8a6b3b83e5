// The two windows as their layouts and the scaling rule make them.

#include "tests/ui/MainWindowTest.h"
#include "toolkit/window/Fonts.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>

namespace ruvelt::test {
namespace {

using LayoutTest = MainWindowTest;

// A label fits its text, so its size follows the font; the layout's sizes
// were measured in the original font, and ours comes within a few pixels.
constexpr int kLabelSlack = 3;

// One expected control of the main window: its designed bounds, its font's pixel size, whether it
// carries a font of its own rather than the window's, whether its size follows its text, and
// whether it starts enabled.
struct ControlRow {
    const char* name;
    QRect bounds;
    QString caption;
    int fontPixels;
    bool ownFont, fitsText, enabled;
};

// Covers all six client-area controls, each matched to its row by object name.
TEST_F(LayoutTest, TheMainWindowsControlsStandWhereTheLayoutPutsThem)
{
    const ControlRow rows[] = {
        {"Image1", {26, 0, 113, 113}, {}, 11, false, false, true},
        {"Button2", {0, 116, 75, 25}, "Load", 11, false, false, true},
        {"Button1", {93, 116, 75, 25}, "Convert", 11, false, false, false},
        {"Label2", {0, 145, 97, 20}, "Image Quality", 16, true, true, true},
        {"ComboBox1", {101, 146, 52, 21}, "100", 11, false, false, true},
        {"Label1", {154, 145, 14, 20}, "%", 16, true, true, true},
    };
    for (const ControlRow& row : rows) {
        // Tags every failure inside the loop with the row's name, so a mismatch says which control
        // it came from.
        SCOPED_TRACE(row.name);
        // A null result means no child has that object name, and the row is then cut short by the
        // ASSERT.
        auto* control = Form1->findChild<QWidget*>(row.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->pos(), row.bounds.topLeft());
        // Text-fitting labels get slack. For Label2 the width may be 94 to 100 and the height 14
        // to 20: never taller than designed, but up to twice the slack shorter.
        if (row.fitsText) {
            EXPECT_NEAR(control->width(), row.bounds.width(), kLabelSlack);
            EXPECT_LE(control->height(), row.bounds.height());
            EXPECT_GE(control->height(), row.bounds.height() - 2 * kLabelSlack);
        } else {
            // Every other control must keep its designed size exactly.
            EXPECT_EQ(control->size(), row.bounds.size());
        }
        EXPECT_EQ(control->font().pixelSize(), row.fontPixels);
        // Only the two labels set their own 16-pixel font; the rest inherit the window's 11-pixel
        // one, so the attribute is off for them.
        EXPECT_EQ(control->testAttribute(Qt::WA_SetFont), row.ownFont);
        EXPECT_EQ(control->isEnabled(), row.enabled);
    }
    // The same captions are checked again through the toolkit's own accessors.
    EXPECT_EQ(Form1->Button2->Caption(), "Load");
    EXPECT_EQ(Form1->Button1->Caption(), "Convert");
    EXPECT_EQ(Form1->Label2->Caption(), "Image Quality");
    EXPECT_EQ(Form1->Label1->Caption(), "%");
    EXPECT_EQ(Form1->ComboBox1->Text(), "100");
}

TEST_F(LayoutTest, NoTwoControlsOverlapAndTheClientAreaFitsThem)
{
    const std::vector<QWidget*> controls = {Form1->Image1, Form1->Button2, Form1->Button1,
                                            Form1->Label2, Form1->ComboBox1, Form1->Label1};
    // Starting j at i + 1 tests each unordered pair once, 15 pairs for six controls, and never a
    // control against itself.
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->objectName().toStdString() << " and " << controls[j]->objectName().toStdString();
    // 168 wide with the designed face's "%"; Liberation Sans's, in the
    // labels' 12-point size, inks its advance's last column, and the label
    // keeps a blank column past it.
    EXPECT_EQ(Form1->ClientArea()->size(), QSize(169, 167));
    // QRect::right() is x + width - 1, so 168 means Label1 at x 154 is 15 wide, one more than
    // designed, and the client area is 168 + 1 = 169 wide.
    EXPECT_EQ(Form1->Label1->geometry().right(), 168);
}

TEST_F(LayoutTest, TheMainWindowIsAFixedWindowAtItsDesignedPlace)
{
    EXPECT_EQ(Form1->windowTitle(), "Morvane");
    // The frame geometry includes the window decoration, so the designed place is the outer
    // corner, not the client area's.
    EXPECT_EQ(Form1->frameGeometry().topLeft(), QPoint(341, 208));
    // Equal minimum and maximum sizes leave the window unresizable, which matches the missing
    // maximize button.
    EXPECT_EQ(Form1->minimumSize(), Form1->maximumSize());
    const Qt::WindowFlags flags = Form1->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // The menu bar stands above the client area.
    EXPECT_EQ(Form1->ClientArea()->y(), Form1->MainMenu1->height());
    // The height is the 167-pixel client area plus whatever height the menu bar takes.
    EXPECT_EQ(Form1->height(), Form1->MainMenu1->height() + 167);
}

TEST_F(LayoutTest, TheMainWindowCarriesTheApplicationIcon)
{
    const QIcon icon = Form1->windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
}

TEST_F(LayoutTest, TheWindowFontIsTheDesignedOneWithItsTextHeightOf13)
{
    const QFont font = Form1->font();
    EXPECT_EQ(font.family(), "MS Sans Serif");
    EXPECT_EQ(font.pixelSize(), 11);
    // Text height 13 is the figure the combo box's item height and the About box's label heights
    // are checked against.
    EXPECT_EQ(TextHeight(font), 13);
    // With the caption label as wide as this advance, ProductName at x 88 ends at 156, one pixel
    // before Label1 at 157.
    EXPECT_EQ(QFontMetrics(font).horizontalAdvance("Product Name"), 68);
}

TEST_F(LayoutTest, TheStartStateIsAnEmptyPreviewADisabledConvertAndTheFocusInTheQualityBox)
{
    EXPECT_EQ(Form1->Image1->Picture().Graphic(), nullptr);
    EXPECT_FALSE(Form1->Button1->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(Form1->ComboBox1));
    // The window's button-face colour shows through the empty preview.
    const QImage shown = Form1->grab().toImage();
    // (56, 56) is the centre of the 113 x 113 preview, mapped into the grabbed window's
    // coordinates.
    const QPoint middle = Form1->Image1->mapTo(Form1, QPoint(56, 56));
    EXPECT_EQ(shown.pixelColor(middle), Form1->palette().color(QPalette::Button));
    // The window paints its background in the button colour, which is why the empty preview shows
    // that colour.
    EXPECT_EQ(Form1->palette().color(Form1->backgroundRole()), Form1->palette().color(QPalette::Button));
}

TEST_F(LayoutTest, TabVisitsTheEnabledControlsInTheirOrder)
{
    QWidget* const quality = Form1->ComboBox1;
    // Each call sends Tab to whatever has focus and reports where focus went, so the calls depend
    // on the order they run in.
    const auto next = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget();
    };
    // Focus starts in the quality box, and the disabled Convert button is skipped on the way
    // round.
    EXPECT_EQ(next(), static_cast<QWidget*>(Form1->Button2));
    EXPECT_EQ(next(), quality);
    // Once enabled, Convert joins the chain between Load and the quality box.
    Form1->Button1->SetEnabled(true);
    EXPECT_EQ(next(), static_cast<QWidget*>(Form1->Button2));
    EXPECT_EQ(next(), static_cast<QWidget*>(Form1->Button1));
    EXPECT_EQ(next(), quality);
}

TEST_F(LayoutTest, TheQualityBoxOffersItsTwentyOneEntriesEightAtATime)
{
    QStringList expected;
    // Counting 100 down to 5 in steps of 5 gives 20 entries, and "1" makes 21.
    for (int quality = 100; quality >= 5; quality -= 5)
        expected << QString::number(quality);
    expected << "1";
    EXPECT_EQ(Form1->ComboBox1->Items(), expected);
    EXPECT_EQ(Form1->ComboBox1->maxVisibleItems(), 8);
    // Three characters are enough for the longest entry, "100".
    EXPECT_EQ(Form1->ComboBox1->MaxLength(), 3);
    EXPECT_EQ(Form1->ComboBox1->ItemHeight(), 13);
    // The list's rows use the same 13-pixel height as the item height.
    EXPECT_EQ(Form1->ComboBox1->view()->sizeHintForRow(0), 13) << "the rows of the list";
    EXPECT_TRUE(Form1->ComboBox1->isEditable());
}

TEST_F(LayoutTest, TheMenuHoldsFileExitAndHelpAboutWithTheirAccessLetters)
{
    const QList<QAction*> bar = Form1->MainMenu1->actions();
    // Exactly two top-level menus; the ASSERT guards the indexing below.
    ASSERT_EQ(bar.size(), 2);
    EXPECT_EQ(bar[0], Form1->File1);
    EXPECT_EQ(bar[1], Form1->Help1);
    EXPECT_EQ(Form1->File1->Caption(), "&File");
    EXPECT_EQ(Form1->Help1->Caption(), "&Help");
    EXPECT_EQ(Form1->File1->Items()->actions(), QList<QAction*>{Form1->Exit1});
    EXPECT_EQ(Form1->Help1->Items()->actions(), QList<QAction*>{Form1->About1});
    EXPECT_EQ(Form1->Exit1->Caption(), "E&xit");
    EXPECT_EQ(Form1->About1->Caption(), "&About");
    for (QAction* item : {Form1->File1, Form1->Help1, Form1->Exit1, Form1->About1}) {
        // No menu item has a shortcut key; they are reached only through their & access letters.
        EXPECT_TRUE(item->shortcut().isEmpty());
        EXPECT_FALSE(item->isCheckable());
        EXPECT_TRUE(item->icon().isNull());
    }
}

TEST_F(LayoutTest, AltHThenAOpensTheAboutBox)
{
    // Alt+H opens the Help menu through its access letter, and the open menu then becomes the
    // active popup.
    QTest::keyClick(Form1, Qt::Key_H, Qt::AltModifier);
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_EQ(menu, Form1->Help1->Items());
    // A is About's access letter inside the open menu.
    QTest::keyClick(menu, Qt::Key_A);
    EXPECT_TRUE(AboutBox->isVisible());
}

// One expected About box label: its object name, its top-left corner and its caption.
struct AboutRow {
    const char* name;
    QPoint at;
    QString caption;
};

TEST_F(LayoutTest, TheAboutBoxsLabelsStandWhereTheLayoutPutsThem)
{
    const AboutRow rows[] = {
        {"ProductName", {88, 16}, "Product Name"},
        {"Label1", {157, 16}, ": Ruvelt (Morvane)"},
        {"Version", {88, 40}, "Version"},
        {"Label2", {124, 40}, ": 1a"},
        {"Copyright", {8, 80}, "Copyright"},
        {"Label3", {53, 80}, ": Kestrowe"},
        {"Comments", {8, 104}, "Comments"},
        {"Label4", {59, 104}, ": Alpha Version Still buggy need Feedback"},
        {"Label5", {64, 120}, "on any problems so please email me at"},
        {"Label6", {8, 141}, "Email: ruvelt@example.org"},
        {"Label7", {8, 160}, "Website: https://www.example.org/ruvelt"},
    };
    const QFontMetrics metrics(AboutBox->font());
    for (const AboutRow& row : rows) {
        SCOPED_TRACE(row.name);
        auto* label = AboutBox->findChild<TLabel*>(row.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->parentWidget(), AboutBox->Panel1);
        EXPECT_EQ(label->pos(), row.at);
        EXPECT_EQ(label->Caption(), row.caption);
        // Each label is one text line high, the 13 pixels of the window font's text height.
        EXPECT_EQ(label->height(), 13);
        // Each label's right edge stays at least three pixels inside the panel, at most 278 for a
        // 281-wide panel.
        EXPECT_LE(label->geometry().right(), AboutBox->Panel1->width() - 3);
    }
    // Comments is wider than its text, so the gap check for Label4 below measures the text's
    // advance instead of the label's width.
    EXPECT_EQ(AboutBox->Comments->width(), 49);
    // Each value begins one or two pixels right of its caption.
    const std::pair<TLabel*, TLabel*> pairs[] = {{AboutBox->ProductName, AboutBox->Label1},
                                                 {AboutBox->Version, AboutBox->Label2},
                                                 {AboutBox->Copyright, AboutBox->Label3}};
    for (const auto& [caption, value] : pairs) {
        // The gap is counted from the pixel just past the caption's right edge to the value's left
        // edge.
        const int gap = value->x() - (caption->x() + caption->width());
        EXPECT_GE(gap, 1) << caption->Caption().toStdString();
        EXPECT_LE(gap, 2) << caption->Caption().toStdString();
    }
    const int commentsTextEnd = AboutBox->Comments->x() + metrics.horizontalAdvance("Comments");
    // Comments starts at x 8 and Label4 at 59, so the text advance may be at most 50.
    EXPECT_GE(AboutBox->Label4->x() - commentsTextEnd, 1);
}

TEST_F(LayoutTest, TheAboutBoxIsAFixedDialogWithItsPanelPictureAndDefaultButton)
{
    EXPECT_EQ(AboutBox->windowTitle(), "About");
    EXPECT_EQ(AboutBox->ClientArea()->size(), QSize(298, 227));
    EXPECT_EQ(AboutBox->minimumSize(), AboutBox->maximumSize());
    const Qt::WindowFlags flags = AboutBox->windowFlags();
    // A plain window, which no window manager keeps above the main window.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(AboutBox->windowIcon().isNull());

    // Panel and OK button coordinates are relative to the About box's client area.
    EXPECT_EQ(AboutBox->Panel1->geometry(), QRect(8, 8, 281, 185));
    EXPECT_EQ(AboutBox->ProgramIcon->geometry(), QRect(8, 8, 65, 57));
    EXPECT_TRUE(AboutBox->ProgramIcon->Stretch());
    TGraphic* picture = AboutBox->ProgramIcon->Picture().Graphic();
    ASSERT_NE(picture, nullptr);
    // The 73 x 72 picture is larger than the 65 x 57 area, so stretching shrinks it unevenly to
    // fit.
    EXPECT_EQ(picture->Width(), 73);
    EXPECT_EQ(picture->Height(), 72);

    EXPECT_EQ(AboutBox->OKButton->geometry(), QRect(111, 196, 75, 29));
    EXPECT_EQ(AboutBox->OKButton->Caption(), "OK");
    EXPECT_TRUE(AboutBox->OKButton->Default());
    // Clicking OK sets the dialog's modal result to mrOk.
    EXPECT_EQ(AboutBox->OKButton->ModalResult(), mrOk);
    EXPECT_EQ(AboutBox->Panel1->focusPolicy(), Qt::NoFocus);
}

TEST_F(LayoutTest, TheAboutPictureIsStretchedOverItsWholeArea)
{
    const QImage shown = AboutBox->ProgramIcon->grab().toImage();
    // The panel's button colour is what any uncovered margin would show.
    const QColor panel = AboutBox->palette().color(QPalette::Button);
    // The picture's corners land on the area's corners: no margin of the
    // panel's colour is left anywhere along the edges.
    for (const QPoint corner : {QPoint(0, 0), QPoint(64, 0), QPoint(0, 56), QPoint(64, 56)})
        EXPECT_NE(shown.pixelColor(corner), panel) << corner.x() << "," << corner.y();
}

} // namespace
} // namespace ruvelt::test
