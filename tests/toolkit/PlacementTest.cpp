// Where a window's outer rectangle goes: centred in an area with the
// remainder of the halving dropped and never past the area's top-left, or
// kept inside an area as far as it fits; and a window placed again with its
// own frame and size once the platform has framed it.

#include "toolkit/window/Placement.h"

#include "tests/toolkit/GuiTest.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace ruvelt {
namespace {

TEST(PlacementTest, CentringDropsTheRemainderAndNeverGoesPastTheAreasCorner)
{
    struct Case {
        QRect area;
        QSize outer;
        QPoint expected;
    };
    const Case cases[] = {
        {{0, 0, 1024, 768}, {300, 248}, {362, 260}},   // the About box at 96 dpi
        {{0, 0, 1024, 768}, {301, 249}, {361, 259}},   // odd sizes: the remainder is dropped
        {{0, 0, 640, 400}, {700, 500}, {0, 0}},        // larger than the area
        {{1024, 0, 1280, 800}, {300, 200}, {1514, 300}}, // a second screen to the right
    };
    for (const Case& c : cases)
        EXPECT_EQ(CentredIn(c.area, c.outer), c.expected) << c.outer.width() << " x " << c.outer.height();
}

TEST(PlacementTest, AWindowIsMovedOnlyAsFarAsItTakesToLieInsideTheArea)
{
    struct Case {
        QPoint wanted;
        QSize outer;
        QPoint expected;
    };
    const QRect area(0, 0, 640, 400);
    const Case cases[] = {
        {{341, 208}, {171, 190}, {341, 208}}, // fits where it is
        {{341, 208}, {171, 206}, {341, 194}}, // up, just enough
        {{500, 208}, {171, 100}, {469, 208}}, // left, just enough
        {{341, 208}, {700, 500}, {0, 0}},     // larger than the area: its top-left corner shows
        {{-20, -5}, {100, 100}, {0, 0}},      // off the top-left
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeptInside(area, c.wanted, c.outer), c.expected) << c.wanted.x() << "," << c.wanted.y();
}

// Seen under a window manager on a loaded machine: a message box framed
// while Qt still held the 640 x 480 its native window was made with, its own
// size arriving only in the next event.
class PlaceAgainWhenFramedTest : public ::testing::Test, public test::GuiTest {};

TEST_F(PlaceAgainWhenFramedTest, ASizeArrivingAfterTheFramingPlacesTheWindowAgainAndALaterMoveStands)
{
    QScreen& screen = *QGuiApplication::primaryScreen();
    QWidget window;
    window.resize(640, 480);
    auto* placement = new PlaceAgainWhenFramed(window, [&screen](QWidget& w) { CentreOnScreen(w, screen); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    placement->PlaceIfFramed();
    ASSERT_TRUE(IsFramed(window)) << "the platform frames its windows when they are shown";
    const auto centred = [&] {
        return window.frameGeometry().topLeft() == CentredIn(screen.geometry(), window.frameGeometry().size());
    };
    EXPECT_TRUE(centred());

    // The new size reaches the widget at once offscreen, in a later event
    // on Windows; either way the window is centred again once it has.
    window.resize(246, 72);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.size() == QSize(246, 72) && centred(); }, 2000))
        << "at " << window.frameGeometry().x() << "," << window.frameGeometry().y();

    window.move(10, 20);
    QTest::qWait(100);
    EXPECT_EQ(window.frameGeometry().topLeft(), QPoint(10, 20));
}

} // namespace
} // namespace ruvelt
