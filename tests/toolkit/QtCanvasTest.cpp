// The pictures' canvas over QPainter, drawn into real images.

#include "tests/toolkit/GuiTest.h"
#include "toolkit/controls/QtCanvas.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace ruvelt {
namespace {

class QtCanvasTest : public ::testing::Test, public test::GuiTest {
protected:
    QtCanvasTest() : target_(8, 8, QImage::Format_RGB32) { target_.fill(Qt::white); }

    template <class Draw>
    void Paint(Draw draw)
    {
        QPainter painter(&target_);
        QtCanvas canvas(painter);
        draw(canvas);
    }
    QRgb At(int x, int y) const { return target_.pixel(x, y) & 0xFFFFFFu; }
    // A width x height white target with one line from `from` to `to`.
    void StrokeLine(int width, int height, TPointF from, TPointF to, const TPen& pen)
    {
        target_ = QImage(width, height, QImage::Format_RGB32);
        target_.fill(Qt::white);
        CanvasPath line;
        line.MoveTo(from);
        line.LineTo(to);
        Paint([&](TCanvas& canvas) { canvas.DrawPath(line, &pen, nullptr, FillRule::Alternate); });
    }

    QImage target_;
};

PixelImage Pixels(int width, int height, bool hasAlpha, std::vector<std::uint32_t> argb)
{
    PixelImage image{width, height, hasAlpha, {}};
    for (std::uint32_t pixel : argb)
        for (int shift : {0, 8, 16, 24})
            image.bgra.push_back(static_cast<std::uint8_t>(pixel >> shift));
    return image;
}

TEST_F(QtCanvasTest, DrawImageRepeatsWholePixelsWithoutSmoothing)
{
    const PixelImage image = Pixels(2, 2, false, {0xFF0000, 0x00FF00, 0x0000FF, 0x000000});
    Paint([&](TCanvas& canvas) { canvas.DrawImage({0, 0, 8, 8}, image); });
    // Each source pixel becomes a 4 x 4 block of exactly its colour, edges
    // included: nothing is mixed.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const QRgb expected = (y < 4) ? (x < 4 ? 0xFF0000u : 0x00FF00u) : (x < 4 ? 0x0000FFu : 0x000000u);
            EXPECT_EQ(At(x, y), expected) << x << "," << y;
        }
}

TEST_F(QtCanvasTest, DrawImageWithoutAlphaCopiesTheFourthByteIgnored)
{
    // A fourth byte of 0 means nothing without alpha: the pixel is opaque.
    const PixelImage image = Pixels(1, 1, false, {0x00123456});
    Paint([&](TCanvas& canvas) { canvas.DrawImage({2, 2, 4, 4}, image); });
    EXPECT_EQ(At(2, 2), 0x123456u);
    EXPECT_EQ(At(3, 3), 0x123456u);
    EXPECT_EQ(At(4, 4), 0xFFFFFFu);
    EXPECT_EQ(At(1, 1), 0xFFFFFFu);
}

TEST_F(QtCanvasTest, DrawImageWithAlphaCompositesOverWhatIsBeneath)
{
    const PixelImage image = Pixels(2, 1, true, {0x00FF0000, 0x800000FF});
    Paint([&](TCanvas& canvas) { canvas.DrawImage({0, 0, 8, 8}, image); });
    EXPECT_EQ(At(1, 1), 0xFFFFFFu); // transparent: the white beneath
    const QRgb half = At(6, 6);     // half blue over white
    EXPECT_NEAR(qRed(half), 127, 2);
    EXPECT_NEAR(qGreen(half), 127, 2);
    EXPECT_EQ(qBlue(half), 255);
}

// A square traced twice in the same direction: the winding rule fills it,
// the alternate rule leaves it empty.
CanvasPath Box(double left, double top, double right, double bottom)
{
    CanvasPath path;
    path.MoveTo({left, top});
    path.LineTo({right, top});
    path.LineTo({right, bottom});
    path.LineTo({left, bottom});
    path.Close();
    return path;
}

TEST_F(QtCanvasTest, DrawPathHonoursTheFillRule)
{
    CanvasPath path;
    for (int turn = 0; turn < 2; ++turn) {
        path.MoveTo({1, 1});
        path.LineTo({7, 1});
        path.LineTo({7, 7});
        path.LineTo({1, 7});
        path.Close();
    }
    const TBrush red{{255, 0, 0}, TBrushStyle::Solid, {}};
    Paint([&](TCanvas& canvas) { canvas.DrawPath(path, nullptr, &red, FillRule::Alternate); });
    EXPECT_EQ(At(4, 4), 0xFFFFFFu);
    Paint([&](TCanvas& canvas) { canvas.DrawPath(path, nullptr, &red, FillRule::Winding); });
    EXPECT_EQ(At(4, 4), 0xFF0000u);
}

TEST_F(QtCanvasTest, DrawPathShadesAnEdgeThatCutsAPixelByItsCoverage)
{
    const CanvasPath half = Box(0, 0, 4.5, 8); // column 4 half covered
    const TBrush black{{0, 0, 0}, TBrushStyle::Solid, {}};
    Paint([&](TCanvas& canvas) { canvas.DrawPath(half, nullptr, &black, FillRule::Alternate); });
    for (int y : {1, 6}) {
        EXPECT_EQ(At(3, y), 0x000000u) << "row " << y;
        EXPECT_NEAR(qRed(At(4, y)), 128, 48) << "row " << y;
        EXPECT_EQ(At(5, y), 0xFFFFFFu) << "row " << y;
    }
}

// A pen wider than nothing dashes in multiples of its width: dash 3, gap
// and dot 1, so a 2-pixel pen with flat ends along row 3 to 4 paints
// exactly those runs.
TEST_F(QtCanvasTest, AWidePensDashesAreMultiplesOfItsWidth)
{
    struct Case {
        const char* name;
        TPenStyle style;
        std::vector<int> inked, blank; // columns
    } cases[] = {
        {"dash", TPenStyle::Dash, {0, 5, 9}, {6, 7}},
        {"dot", TPenStyle::Dot, {0, 1, 4, 5}, {2, 3, 6, 7}},
        {"dash dot", TPenStyle::DashDot, {0, 5}, {6, 7}},
    };
    for (const Case& c : cases) {
        StrokeLine(16, 8, {0, 4}, {16, 4}, {{0, 0, 0}, 2, c.style, LineCap::Flat});
        for (const int x : c.inked)
            EXPECT_EQ(At(x, 3), 0x000000u) << c.name << " column " << x;
        for (const int x : c.blank)
            EXPECT_EQ(At(x, 3), 0xFFFFFFu) << c.name << " column " << x;
    }
}

// A line of 4 pixels' width from column 4 to 12 along rows 2 to 5: flat
// ends stop at its end points, square ones reach half the width beyond
// them, round ones too on the middle rows but not at the corners.
TEST_F(QtCanvasTest, APensEndCapsAreDrawnAsAsked)
{
    struct Case {
        const char* name;
        LineCap cap;
        bool pastTheEnd, pastTheEndAtTheCorner;
    } cases[] = {
        {"flat", LineCap::Flat, false, false},
        {"square", LineCap::Square, true, true},
        {"round", LineCap::Round, true, false},
    };
    for (const Case& c : cases) {
        StrokeLine(16, 8, {4, 4}, {12, 4}, {{0, 0, 0}, 4, TPenStyle::Solid, c.cap});
        EXPECT_EQ(At(4, 3), 0x000000u) << c.name;
        EXPECT_EQ(At(3, 3) == 0x000000u, c.pastTheEnd) << c.name << ": the middle row past the end";
        EXPECT_EQ(At(12, 4) == 0x000000u, c.pastTheEnd) << c.name << ": the middle row past the other end";
        EXPECT_EQ(At(2, 2) == 0x000000u, c.pastTheEndAtTheCorner) << c.name << ": the corner past the end";
    }
}

// Two 4-pixel strokes meeting at a right angle at (8, 4): a mitred corner
// is square, a bevelled one cut off, a round one rounded; a miter limit
// below the miter's length (1.41 widths here) bevels the corner.
TEST_F(QtCanvasTest, APensJoinsAndMiterLimitShapeItsCorners)
{
    struct Case {
        const char* name;
        LineJoin join;
        double miterLimit;
        bool outerCornerInked;
    } cases[] = {
        {"mitred", LineJoin::Miter, 10, true},
        {"mitred beyond its limit", LineJoin::Miter, 1.2, false},
        {"bevelled", LineJoin::Bevel, 10, false},
        {"round", LineJoin::Round, 10, false},
    };
    for (const Case& c : cases) {
        target_ = QImage(16, 16, QImage::Format_RGB32);
        target_.fill(Qt::white);
        CanvasPath corner;
        corner.MoveTo({2, 4});
        corner.LineTo({8, 4});
        corner.LineTo({8, 12});
        const TPen pen{{0, 0, 0}, 4, TPenStyle::Solid, LineCap::Flat, c.join, c.miterLimit};
        Paint([&](TCanvas& canvas) { canvas.DrawPath(corner, &pen, nullptr, FillRule::Alternate); });
        EXPECT_EQ(At(7, 3), 0x000000u) << c.name << ": inside the corner";
        // The pixel at the outer corner, (9, 2), is whole only under a miter.
        if (c.outerCornerInked)
            EXPECT_LT(qRed(At(9, 2)), 40) << c.name;
        else
            EXPECT_GT(qRed(At(9, 2)), 60) << c.name;
    }
}

// A user style's lengths are pixels, whatever the width; an odd count runs
// twice, dashes and gaps changed round the second time: dash 4, gap 2,
// dash 2, gap 4, dash 2, gap 2 for {4, 2, 2}.
TEST_F(QtCanvasTest, AUserStyleDashesInItsOwnLengths)
{
    TPen pen{{0, 0, 0}, 2, TPenStyle::User, LineCap::Flat};
    pen.dashes = {4, 2, 2};
    StrokeLine(24, 8, {0, 4}, {24, 4}, pen);
    const std::string expected = "####..##....##..####..##";
    std::string drawn;
    for (int x = 0; x < 24; ++x)
        drawn += At(x, 3) == 0x000000u ? '#' : At(x, 3) == 0xFFFFFFu ? '.' : '?';
    EXPECT_EQ(drawn, expected);
}

// Dashes shorter than a pixel, as a dotted line of a fifth of a pixel's
// width shows in a small preview: each pixel along the line is shaded by
// the ink that falls on it, a fifth of a pixel's width half the time, so
// the line is an even light grey, not a pattern of whole pixels.
TEST_F(QtCanvasTest, DashesFinerThanAPixelShadeTheLineEvenly)
{
    StrokeLine(40, 8, {0, 4.5}, {40, 4.5}, {{0, 0, 0}, 0.2, TPenStyle::Dot, LineCap::Flat});
    for (int x = 1; x < 39; ++x) {
        // A tenth of the pixel inked: about 230 of 255 left.
        EXPECT_NEAR(qRed(At(x, 4)), 230, 12) << "column " << x;
        EXPECT_EQ(At(x, 2), 0xFFFFFFu) << "column " << x;
    }
}

TEST_F(QtCanvasTest, DrawPathFillsWithALinearGradientHeldBeyondItsEnds)
{
    const CanvasPath path = Box(0, 0, 8, 8);
    TBrush gradient{{255, 0, 0}, TBrushStyle::LinearGradient, {}};
    gradient.gradient = {{2, 0}, {6, 0}, {0, 0, 255}};
    Paint([&](TCanvas& canvas) { canvas.DrawPath(path, nullptr, &gradient, FillRule::Alternate); });
    for (int y : {0, 7}) {
        EXPECT_EQ(At(0, y), 0xFF0000u) << "before the start, row " << y;
        EXPECT_EQ(At(7, y), 0x0000FFu) << "beyond the end, row " << y;
        const QRgb middle = At(4, y);
        EXPECT_NEAR(qRed(middle), 128, 40) << "row " << y;
        EXPECT_NEAR(qBlue(middle), 128, 40) << "row " << y;
        EXPECT_GT(qRed(At(3, y)), qRed(At(5, y))) << "row " << y;
    }
}

TEST_F(QtCanvasTest, DrawPathOutlinesWithThePenAndLeavesANullBrushUnfilled)
{
    const CanvasPath path = Box(1.5, 1.5, 6.5, 6.5);
    const TPen blue{{0, 0, 255}, 1, TPenStyle::Solid};
    const TBrush clear{{255, 0, 0}, TBrushStyle::Clear, {}};
    Paint([&](TCanvas& canvas) { canvas.DrawPath(path, &blue, &clear, FillRule::Alternate); });
    EXPECT_EQ(At(4, 1), 0x0000FFu);
    EXPECT_EQ(At(1, 4), 0x0000FFu);
    EXPECT_EQ(At(4, 4), 0xFFFFFFu);

    const TPen none{{0, 0, 255}, 1, TPenStyle::Null};
    const TBrush green{{0, 255, 0}, TBrushStyle::Solid, {}};
    target_.fill(Qt::white);
    Paint([&](TCanvas& canvas) { canvas.DrawPath(path, &none, &green, FillRule::Alternate); });
    EXPECT_EQ(At(4, 4), 0x00FF00u);
}

// Where the ink of a text falls, as a rectangle in the target.
QRect InkBounds(const QImage& image)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu)
                ink = ink.united(QRect(x, y, 1, 1));
    return ink;
}

class QtCanvasTextTest : public QtCanvasTest {
public:
    QtCanvasTextTest() { target_ = QImage(200, 200, QImage::Format_RGB32), target_.fill(Qt::white); }
    void Clear() { target_.fill(Qt::white); }
    const QImage& Target() const { return target_; }
    using QtCanvasTest::Paint;

    CanvasText Text(HorizontalAlign hAlign, VerticalAlign vAlign, double angle = 0) const
    {
        CanvasText text;
        text.origin = {100, 100};
        text.text = "HHHH";
        text.font.face = "Liberation Sans";
        text.font.height = 20;
        text.font.angle = angle;
        text.hAlign = hAlign;
        text.vAlign = vAlign;
        return text;
    }
};

TEST_F(QtCanvasTextTest, AlignmentPlacesTheTextAroundTheOrigin)
{
    struct Case {
        HorizontalAlign h;
        VerticalAlign v;
        bool leftOfOrigin, rightOfOrigin, aboveOrigin, belowOrigin;
    };
    const Case cases[] = {
        {HorizontalAlign::Left, VerticalAlign::Top, false, true, false, true},
        {HorizontalAlign::Right, VerticalAlign::Top, true, false, false, true},
        {HorizontalAlign::Center, VerticalAlign::Baseline, true, true, true, false},
        {HorizontalAlign::Left, VerticalAlign::Bottom, false, true, true, false},
    };
    for (const Case& c : cases) {
        target_.fill(Qt::white);
        Paint([&](TCanvas& canvas) { canvas.DrawText(Text(c.h, c.v)); });
        const QRect ink = InkBounds(target_);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_EQ(ink.left() < 99, c.leftOfOrigin) << ink.left();
        EXPECT_EQ(ink.right() > 101, c.rightOfOrigin) << ink.right();
        EXPECT_EQ(ink.top() < 99, c.aboveOrigin) << ink.top();
        EXPECT_EQ(ink.bottom() > 101, c.belowOrigin) << ink.bottom();
    }
}

TEST_F(QtCanvasTextTest, AnAngleTurnsTheTextCounterClockwise)
{
    Paint([&](TCanvas& canvas) { canvas.DrawText(Text(HorizontalAlign::Left, VerticalAlign::Baseline, 90)); });
    const QRect ink = InkBounds(target_);
    // Turned a quarter to the left, the line runs upwards from the origin.
    EXPECT_GT(ink.height(), ink.width());
    EXPECT_LT(ink.bottom(), 102);
    EXPECT_LT(ink.top(), 70);
}

// How wide and high the text's ink is, drawn with font changed by change.
template <class Change>
QSizeF InkOf(QtCanvasTextTest& test, CanvasText text, Change change)
{
    change(text.font);
    test.Clear();
    test.Paint([&](TCanvas& canvas) { canvas.DrawText(text); });
    const QRect ink = InkBounds(test.Target());
    return QSizeF(ink.width(), ink.height());
}

// Sizes are not rounded to whole pixels, nor are the glyphs' advances, so
// a small text is as long, for its height, as a large one.
TEST_F(QtCanvasTextTest, SmallTextKeepsItsLengthForItsHeight)
{
    CanvasText text = Text(HorizontalAlign::Left, VerticalAlign::Top);
    text.origin = {2, 50};
    text.text = "Edit layers 0 and 1 as needed";
    const double large = InkOf(*this, text, [](TFont& f) { f.height = 12; }).width();
    for (const double height : {2.4, 3.5, 5.6}) {
        const double small = InkOf(*this, text, [&](TFont& f) { f.height = height; }).width();
        // One pixel of anti-aliased edge either side at most.
        EXPECT_NEAR(small, large * height / 12, 2.5) << "height " << height;
    }
}

// A cell height takes in the face's internal leading, so the same number
// draws smaller glyphs than as a character height; a width scale stretches
// the text across only.
TEST_F(QtCanvasTextTest, ACellHeightDrawsSmallerGlyphsAndAWidthScaleStretchesAcross)
{
    const CanvasText text = Text(HorizontalAlign::Left, VerticalAlign::Top);
    const QSizeF character = InkOf(*this, text, [](TFont&) {});
    const QSizeF cell = InkOf(*this, text, [](TFont& f) { f.cellHeight = true; });
    QFont face("Liberation Sans");
    face.setPixelSize(100);
    const QFontMetricsF metrics(face);
    const double cellOverEm = (metrics.ascent() + metrics.descent()) / 100;
    ASSERT_GT(cellOverEm, 1.05); // the face has leading to take in
    // Within 2 pixels or 5 %, whichever is more: hinting at the smaller
    // size moves the ink's edges (Windows' rasterizer by more than FreeType),
    // while a cell height taken for the character height is some 12 % off.
    const auto near = [](double size) { return std::max(2.0, size * 0.05); };
    EXPECT_NEAR(cell.width(), character.width() / cellOverEm, near(cell.width()));
    EXPECT_NEAR(cell.height(), character.height() / cellOverEm, near(cell.height()));
    const QSizeF stretched = InkOf(*this, text, [](TFont& f) { f.widthScale = 0.5; });
    EXPECT_NEAR(stretched.width(), character.width() / 2, near(stretched.width()));
    EXPECT_EQ(stretched.height(), character.height());
}

TEST_F(QtCanvasTextTest, OpaqueTextFillsItsCellWithTheBackground)
{
    CanvasText text = Text(HorizontalAlign::Left, VerticalAlign::Top);
    text.text = ".";
    text.opaque = true;
    text.background = {0, 255, 0};
    Paint([&](TCanvas& canvas) { canvas.DrawText(text); });
    // The top of the cell, above the dot, is background.
    EXPECT_EQ(At(101, 101), 0x00FF00u);
    EXPECT_EQ(At(99, 101), 0xFFFFFFu);
}

} // namespace
} // namespace ruvelt
