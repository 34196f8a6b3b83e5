// The title bar a form draws itself where the desktop draws none: the icon
// of a form given one, the caption in full, a minimize button only where the form asks for one, a
// close button, never a maximize button; its buttons act on the form.

#include "toolkit/window/TitleBar.h"

#include "tests/toolkit/GuiTest.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace ruvelt {
namespace {

QStringList ButtonNames(const QWidget& bar)
{
    QStringList names;
    for (const QToolButton* button : bar.findChildren<QToolButton*>())
        names << button->accessibleName();
    return names;
}

// A fixed-size window as a form is, the bar as the top row of its layout.
struct Window {
    explicit Window(bool minimize, const QString& caption)
    {
        form.setWindowTitle(caption);
        auto* layout = new QVBoxLayout(&form);
        bar = new TitleBar(form, minimize);
        layout->addWidget(bar);
        auto* client = new QWidget(&form);
        client->setFixedSize(168, 167);
        layout->addWidget(client);
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }
    QWidget form;
    TitleBar* bar = nullptr;
};

class TitleBarTest : public ::testing::Test, public test::GuiTest {};

TEST_F(TitleBarTest, OffersMinimizeOnlyWhereAskedAndNeverMaximize)
{
    const struct {
        bool minimize;
        QStringList buttons;
    } cases[] = {{true, {"Minimize", "Close"}}, {false, {"Close"}}};
    for (const auto& c : cases) {
        Window window(c.minimize, QStringLiteral("Morvane"));
        EXPECT_EQ(ButtonNames(*window.bar), c.buttons);
    }
}

TEST_F(TitleBarTest, ShowsTheIconOfAFormGivenOneOnly)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::blue);
    QApplication::setWindowIcon(QIcon(pixmap));
    Window plain(false, QStringLiteral("About"));
    Window main(true, QStringLiteral("Morvane"));
    // Given after the bar is made, as the application gives the main
    // window its icon.
    main.form.setWindowIcon(QIcon(pixmap));
    plain.form.show();
    main.form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main.form));
    EXPECT_FALSE(plain.bar->findChild<QLabel*>(QStringLiteral("Icon"))->isVisible());
    const auto* icon = main.bar->findChild<QLabel*>(QStringLiteral("Icon"));
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->pixmap().size(), QSize(16, 16));
    QApplication::setWindowIcon(QIcon());
}

TEST_F(TitleBarTest, ShowsTheWholeCaptionAndFollowsItsChanges)
{
    Window window(true, QStringLiteral("Morvane"));
    window.form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.form));
    window.form.setWindowTitle(QStringLiteral("About"));
    window.form.setWindowTitle(QStringLiteral("Morvane"));
    const QLabel* caption = nullptr;
    for (const QLabel* label : window.bar->findChildren<QLabel*>())
        if (label->objectName() != QLatin1String("Icon"))
            caption = label;
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Morvane"));
    EXPECT_GE(caption->width(), caption->fontMetrics().horizontalAdvance(caption->text()));
}

TEST_F(TitleBarTest, ItsButtonsCloseAndMinimizeTheForm)
{
    Window window(true, QStringLiteral("Morvane"));
    window.form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.form));
    QToolButton* minimize = nullptr;
    QToolButton* close = nullptr;
    for (QToolButton* button : window.bar->findChildren<QToolButton*>())
        (button->accessibleName() == QLatin1String("Close") ? close : minimize) = button;
    ASSERT_TRUE(minimize && close);
    QTest::mouseClick(minimize, Qt::LeftButton);
    EXPECT_TRUE(window.form.isMinimized());
    window.form.showNormal();
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(window.form.isVisible());
}

} // namespace
} // namespace ruvelt
