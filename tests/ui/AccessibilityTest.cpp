// What a screen reader is told of the two windows: every text with its
// text, the quality box labelled by "Image Quality", the preview named, the
// main window a frame and the About box a dialog. (On Linux Qt's own
// interface of an editable combo box gives its text as its name and leaves
// the label to the relation.)

#include "tests/ui/MainWindowTest.h"

#include <QAccessible>
#include <QAccessibleInterface>

namespace ruvelt::test {
namespace {

using AccessibilityTest = MainWindowTest;

QAccessibleInterface* Accessible(QObject* object)
{
    QAccessibleInterface* found = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(found, nullptr) << object->objectName().toStdString();
    return found;
}

TEST_F(AccessibilityTest, EveryComponentHasItsRoleAndName)
{
    struct Case {
        QObject* component;
        QAccessible::Role role;
        QString name;
    };
    const Case cases[] = {
        {Form1, QAccessible::Window, "Morvane"},
        {Form1->Image1, QAccessible::Graphic, "Preview"},
        {Form1->Button2, QAccessible::Button, "Load"},
        {Form1->Button1, QAccessible::Button, "Convert"},
        {Form1->Label2, QAccessible::StaticText, "Image Quality"},
        {Form1->Label1, QAccessible::StaticText, "%"},
        {AboutBox, QAccessible::Dialog, "About"},
        {AboutBox->Panel1, QAccessible::Pane, ""},
        {AboutBox->ProgramIcon, QAccessible::Graphic, "Program icon"},
        {AboutBox->ProductName, QAccessible::StaticText, "Product Name"},
        {AboutBox->Label1, QAccessible::StaticText, ": Ruvelt (Morvane)"},
        {AboutBox->Version, QAccessible::StaticText, "Version"},
        {AboutBox->Label2, QAccessible::StaticText, ": 1a"},
        {AboutBox->Copyright, QAccessible::StaticText, "Copyright"},
        {AboutBox->Label3, QAccessible::StaticText, ": Kestrowe"},
        {AboutBox->Comments, QAccessible::StaticText, "Comments"},
        {AboutBox->Label4, QAccessible::StaticText, ": Alpha Version Still buggy need Feedback"},
        {AboutBox->Label5, QAccessible::StaticText, "on any problems so please email me at"},
        {AboutBox->OKButton, QAccessible::Button, "OK"},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* accessible = Accessible(c.component);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), c.role) << c.component->objectName().toStdString();
        EXPECT_EQ(accessible->text(QAccessible::Name), c.name) << c.component->objectName().toStdString();
    }
    // The addresses follow their words.
    EXPECT_TRUE(Accessible(AboutBox->Label6)->text(QAccessible::Name).startsWith("Email: "));
    EXPECT_TRUE(Accessible(AboutBox->Label7)->text(QAccessible::Name).startsWith("Website: "));
}

TEST_F(AccessibilityTest, TheQualityLabelLabelsTheQualityBox)
{
    const auto labelled = Accessible(Form1->Label2)->relations(QAccessible::Labelled);
    ASSERT_EQ(labelled.size(), 1);
    EXPECT_EQ(labelled.front().first->object(), Form1->ComboBox1);
    EXPECT_TRUE(Accessible(Form1->Label1)->relations(QAccessible::Labelled).isEmpty());
}

TEST_F(AccessibilityTest, ALabelsNewCaptionIsItsNewName)
{
    AboutBox->Label2->SetCaption(": 2b");
    EXPECT_EQ(Accessible(AboutBox->Label2)->text(QAccessible::Name), QStringLiteral(": 2b"));
}

} // namespace
} // namespace ruvelt::test
