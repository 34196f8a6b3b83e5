// The picture kinds other than bitmaps, loaded through the main window's Load
// dialog under names the user types: how each shows in the preview, and that
// Convert, which reads the file as a bitmap again, refuses each of them.

#include "tests/support/IconWriter.h"
#include "tests/support/JpegWriter.h"
#include "tests/support/MetafileWriter.h"
#include "tests/support/TempDir.h"
#include "tests/ui/MainWindowTest.h"

#include <QImage>
#include <QMessageBox>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

namespace ruvelt::test {
namespace {

bool Near(const QColor& a, const QColor& b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A sample of the preview and the colour it should have there.
struct Sample {
    int x, y;
    QColor colour; // invalid: the window's own colour
};

struct KindCase {
    const char* fileName;
    std::function<Bytes()> file;
    std::vector<Sample> samples;
    int tolerance = 0;
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.fileName; }

// The window colour shows wherever a sample has no colour of its own.
const QColor kWindow;

std::vector<KindCase> Kinds()
{
    const QColor red(255, 0, 0), blue(0, 0, 255), green(0, 255, 0), yellow(255, 255, 0);
    return {
        // 32 x 32, red on the left and blue on the right: drawn at its own
        // size in the corner, so the split stays at x = 16.
        {"picture.ico",
         [] {
             IconImageSpec plan;
             plan.pixel = [](int x, int) { return x < 16 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255}; };
             return WriteIcon({plan});
         },
         {{0, 0, red}, {15, 31, red}, {16, 0, blue}, {31, 31, blue}, {32, 0, kWindow}, {0, 32, kWindow},
          {32, 32, kWindow}, {56, 56, kWindow}, {112, 112, kWindow}},
         0},
        // Bounds from (100, 200) to (300, 400); a green rectangle over the
        // right three quarters of the bottom half, so 28..113 x 56..113 of
        // the square.
        {"drawing.wmf",
         [] {
             return WmfWriter(100, 200, 300, 400)
                 .Record(0x02FC, {0, 0xFF00, 0x0000, 0}) // a solid green brush
                 .Record(0x012D, {0})
                 .Record(0x041B, {400, 300, 300, 150})
                 .Finish();
         },
         {{90, 90, green}, {35, 63, green}, {108, 108, green}, {20, 90, kWindow}, {90, 45, kWindow},
          {20, 20, kWindow}},
         0},
        // A reference device's 96 x 96 pixels; a blue rectangle over the same
        // part of the picture as the WMF's.
        {"drawing.emf",
         [] {
             return EmfWriter()
                 .Record(39, {1, 0, 0xFF0000, 0}) // a solid blue brush at index 1
                 .Record(37, {1})
                 .Record(43, {24, 48, 96, 96})
                 .Finish();
         },
         {{90, 90, blue}, {35, 63, blue}, {108, 108, blue}, {20, 90, kWindow}, {90, 45, kWindow},
          {20, 20, kWindow}},
         0},
        // 32 x 8, red on the left and yellow on the right: stretched over the
        // whole square, not kept in shape.
        {"photo.jpg",
         [] { return WriteJpeg({.width = 32, .height = 8, .samples = FromRgb([](int x, int) { return x < 16 ? Rgb{255, 0, 0} : Rgb{255, 255, 0}; })}); },
         {{0, 0, red}, {40, 56, red}, {0, 112, red}, {72, 56, yellow}, {112, 0, yellow}, {112, 112, yellow}},
         8},
    };
}

class PictureKindsTest : public MainWindowTest, public ::testing::WithParamInterface<KindCase> {
protected:
    void Load(const std::string& fileName)
    {
        AnswerFileDialog(QString::fromStdString(fileName));
        ClickInWindow(Form1->Button2);
    }
    QColor WindowColour() const { return Form1->palette().color(QPalette::Button); }

    TempDir folder_;
};

TEST_P(PictureKindsTest, ShowsInThePreviewAndConvertRefusesIt)
{
    const KindCase& c = GetParam();
    const std::string source = folder_.Write(c.fileName, c.file());
    {
        const auto shown = AnswerMessageBoxes();
        Load(source);
        ProcessEvents();
        EXPECT_TRUE(shown->empty()) << shown->front().text.toStdString();
    }
    ASSERT_NE(Form1->Image1->Picture().Graphic(), nullptr);
    EXPECT_TRUE(Form1->Button1->isEnabled());
    EXPECT_EQ(Form1->Button2->Caption(), "Load");

    const QImage preview = Form1->Image1->grab().toImage();
    ASSERT_EQ(preview.size(), QSize(113, 113));
    for (const Sample& s : c.samples) {
        const QColor expected = s.colour.isValid() ? s.colour : WindowColour();
        const QColor got = preview.pixelColor(s.x, s.y);
        EXPECT_TRUE(Near(got, expected, c.tolerance))
            << "at (" << s.x << ", " << s.y << "): " << got.name().toStdString() << ", not "
            << expected.name().toStdString();
    }

    const std::string target = folder_.File("out.jpg");
    const auto shown = AnswerMessageBoxes();
    AnswerFileDialog(QString::fromStdString(target));
    ClickInWindow(Form1->Button1);
    ASSERT_EQ(shown->size(), 1u);
    EXPECT_EQ(shown->front().text, "Bitmap image is not valid.");
    EXPECT_EQ(shown->front().icon, QMessageBox::Critical);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(Form1->Button1->Caption(), "Convert");
    EXPECT_TRUE(Form1->Button1->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Kinds, PictureKindsTest, ::testing::ValuesIn(Kinds()),
                         [](const ::testing::TestParamInfo<KindCase>& kind) {
                             std::string name = kind.param.fileName;
                             name[name.find('.')] = '_';
                             return name;
                         });

// The header is sound, so the file loads; a later scan of the progressive
// picture names a component the frame does not have, which libjpeg finds only
// when the preview first decodes it.
using DamagedJpegTest = MainWindowTest;

TEST_F(DamagedJpegTest, ADamagedJpegIsReportedOnceOnItsFirstPaintAndNotOnRepaints)
{
    Bytes file = WriteJpeg({.progressive = true, .samples = Solid({10, 200, 30})});
    ASSERT_TRUE(BreakSecondScan(file));
    TempDir folder;
    const std::string source = folder.Write("damaged.jpg", file);

    const auto shown = AnswerMessageBoxes();
    AnswerFileDialog(QString::fromStdString(source));
    ClickInWindow(Form1->Button2);
    ProcessEvents(50);
    ASSERT_NE(Form1->Image1->Picture().Graphic(), nullptr);
    EXPECT_EQ(Form1->Image1->Picture().Graphic()->Width(), 16);
    EXPECT_TRUE(Form1->Button1->isEnabled());
    ASSERT_EQ(shown->size(), 1u);
    EXPECT_EQ(shown->front().text.toStdString(), "JPEG error #" + std::to_string(JERR_BAD_COMPONENT_ID) + ".");
    EXPECT_EQ(shown->front().icon, QMessageBox::Critical);

    for (int i = 0; i < 3; ++i) {
        Form1->Image1->repaint();
        Form1->update();
        ProcessEvents(30);
    }
    // Nothing is drawn: the window's colour shows through.
    EXPECT_EQ(Form1->Image1->grab().toImage().pixelColor(56, 56), Form1->palette().color(QPalette::Button));
    EXPECT_EQ(shown->size(), 1u);
}

} // namespace
} // namespace ruvelt::test
