// Where a window's outer rectangle goes: centred in an area with the
// remainder of the halving dropped and never past the area's top-left, or
// kept inside an area as far as it fits.

#include "toolkit/Placement.h"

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

} // namespace
} // namespace ruvelt
