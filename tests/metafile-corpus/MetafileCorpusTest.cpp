// Metafiles from the programs that write them, drawn into the preview's
// square as the window draws them, against a drawing of the same picture by
// a renderer that is not ours.
//
// The measure (Likeness.h) and its thresholds. Each drawing is averaged over
// 3 x 3 blocks and blurred over 3 x 3 of those, so an edge drawn a pixel to
// one side or with another anti-aliasing moves the values of a block only a
// little, while a shape that is missing, misplaced or filled where it should
// be outlined moves whole blocks. Calibrated on this corpus:
//  - a reference shifted by a pixel, against itself, keeps a correlation of
//    0.93 or more (ShiftsOfAPixelStayAlike);
//  - a preview against another file's reference scores at most 0.24, and
//    against its own reference upside down at most 0.60 (WrongPairsFallApart);
//  - the files drawn right score from 0.86 (aliased hairlines against
//    anti-aliased ones, before the canvas anti-aliased its paths; 0.88 since)
//    to 1.00, the gradients that Inkscape writes as flat colours by default
//    0.88, pstoedit's 1-pixel hairlines where Ghostscript draws a fifth of a
//    pixel 0.88.
// kMinCorrelation lies between the wrong pairs and the right files.
// Correlation alone does not see a drawing that is right in shape but much
// heavier or lighter (outlines several pixels thick, text as scattered
// dots), so the ink, the summed darkness, must also stay within a factor of
// the reference's: the right files lie between 0.82 (a clip-art printer of
// outlines a fifth of a pixel wide) and 1.28 (pstoedit's hairlines).

#include "imaging/metafile/Metafile.h"
#include "tests/metafile-corpus/Corpus.h"
#include "tests/metafile-corpus/Likeness.h"
#include "tests/support/TempDir.h"
#include "tests/toolkit/GuiTest.h"
#include "toolkit/controls/QtCanvas.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace ruvelt {
namespace {

using test::CorpusFile;
using test::Reference;
using test::Writer;

constexpr int kPreviewSize = 113;
constexpr double kMinCorrelation = 0.85;
constexpr double kMinInkRatio = 0.6, kMaxInkRatio = 1.6;

struct Row {
    CorpusFile file;
    // Whether the preview draws this file within the thresholds today. A
    // file that starts or stops matching fails its row until it is updated.
    bool expectedToMatch;
};
void PrintTo(const Row& row, std::ostream* os) { *os << row.file.name; }

const std::string kClipArt = "/usr/share/xfig/Libraries/";

// fig2dev's own SVG is the reference where its EMF draws the same thing. Where
// the EMF differs from it, emf2svg's drawing of the EMF is: fig2dev writes
// its EMF pens wider than its SVG strokes (a line of thickness 3 is 45 units
// wide in the EMF, 30 in the SVG), and fills black, through a stock brush,
// shapes that its SVG leaves open (3dhouse).

// pstoedit's default EMF is not in this table: no renderer draws it, ours
// included (see ADrawingOutsideItsFrameShowsNothing).

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows{
        {{"inkscape/shapes.emf", Writer::Inkscape, "shapes.svg", Reference::SourceSvg}, true},
        {{"inkscape/shapes.wmf", Writer::Inkscape, "shapes.svg", Reference::SourceSvg}, true},
        {{"inkscape/paths.emf", Writer::Inkscape, "paths.svg", Reference::SourceSvg}, true},
        {{"inkscape/paths.wmf", Writer::Inkscape, "paths.svg", Reference::SourceSvg}, true},
        {{"inkscape/gradients.emf", Writer::Inkscape, "gradients.svg", Reference::SourceSvg}, true},
        {{"inkscape/gradients.wmf", Writer::Inkscape, "gradients.svg", Reference::SourceSvg}, true},
        {{"inkscape/text.emf", Writer::Inkscape, "text.svg", Reference::SourceSvg}, true},
        {{"inkscape/text.wmf", Writer::Inkscape, "text.svg", Reference::SourceSvg}, true},
        {{"inkscape/picture.emf", Writer::Inkscape, "picture.svg", Reference::SourceSvg}, true},
        {{"inkscape/picture.wmf", Writer::Inkscape, "picture.svg", Reference::SourceSvg}, true},
        {{"inkscape-native/gradients.emf", Writer::InkscapeNativeGradients, "gradients.svg", Reference::SourceSvg}, true},
        {{"fig2dev/lines.emf", Writer::Fig2dev, "lines.fig", Reference::Emf2svg}, true},
        {{"fig2dev/fills.emf", Writer::Fig2dev, "fills.fig", Reference::Fig2devSvg}, true},
        {{"fig2dev/arcs.emf", Writer::Fig2dev, "arcs.fig", Reference::Fig2devSvg}, true},
        {{"fig2dev/text.emf", Writer::Fig2dev, "text.fig", Reference::Emf2svg}, true},
        {{"fig2dev/picture.emf", Writer::Fig2dev, "picture.fig", Reference::Fig2devSvg}, true},
        {{"fig2dev/3dhouse.emf", Writer::Fig2dev, kClipArt + "Examples/3dhouse.fig", Reference::Emf2svg}, true},
        {{"fig2dev/HPLJ-5P.emf", Writer::Fig2dev, kClipArt + "Computers/HPLJ-5P.fig", Reference::Emf2svg}, true},
        {{"fig2dev/3darrow1.emf", Writer::Fig2dev, kClipArt + "Arrows/3darrow1.fig", Reference::Fig2devSvg}, true},
        {{"fig2dev/linear.emf", Writer::Fig2dev, kClipArt + "Charts/linear.fig", Reference::Emf2svg}, true},
        {{"gnuplot/plot.emf", Writer::Gnuplot, "plot.gp", Reference::Emf2svg}, true},
        {{"pstoedit-oo/drawing.emf", Writer::PstoeditOpenOffice, "drawing.ps", Reference::Ghostscript}, true},
    };
    return rows;
}

// pstoedit's default EMF says that its picture lies within a frame that its
// own records draw nowhere near. The header's bounds and frame are its
// logical units (twips) taken as reference pixels, while the records map
// those units to pixels (window extent 1440, viewport extent 96): the
// shapes fall at pixels 27 to 253 across and 809 to 1029 down, the frame
// at 400 to 3800 and 12140 to 15440. Played into its frame, as Windows
// plays a metafile into a rectangle, nothing lands in the rectangle; emf2svg
// and Inkscape show nothing either. Drawing it would mean reading the frame
// other than as it is written, which would misplace the files that write it
// right. So it is no file that a reference renderer draws, and is not in the
// corpus that must match; its PostScript drawn with -OO is.
const CorpusFile kOutsideItsFrame{"pstoedit/drawing.emf", Writer::Pstoedit, "drawing.ps", Reference::Emf2svg};

std::vector<CorpusFile> Files()
{
    std::vector<CorpusFile> files;
    for (const Row& row : Rows())
        files.push_back(row.file);
    files.push_back(kOutsideItsFrame);
    return files;
}

// The corpus is written once for all the tests, by the writers themselves.
class MetafileCorpus : public ::testing::Test, public test::GuiTest {
protected:
    static void SetUpTestSuite()
    {
        folder_ = std::make_unique<test::TempDir>();
        const std::vector<std::string> missing = test::MissingPrograms();
        for (const std::string& name : missing)
            setUpFailure_ += name + " ";
        if (!missing.empty()) {
            setUpFailure_ = "not found: " + setUpFailure_ + "(scripts/packages.txt lists their packages)";
            return;
        }
        try {
            test::WriteCorpus(Files(), Folder());
        } catch (const std::exception& e) {
            setUpFailure_ = e.what();
        }
    }
    static void TearDownTestSuite() { folder_.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(setUpFailure_.empty()) << setUpFailure_;
    }

    // RUVELT_KEEP_METAFILE_CORPUS names a folder to write the corpus, its
    // references and previews into and keep them, to look at by eye.
    static std::string Folder()
    {
        const char* keep = std::getenv("RUVELT_KEEP_METAFILE_CORPUS");
        return keep && *keep ? std::string(keep) : folder_->Path().string();
    }

    static QImage Preview(const CorpusFile& file)
    {
        TMetafile metafile;
        metafile.LoadFromFile(Folder() + "/" + file.name);
        QImage image(kPreviewSize, kPreviewSize, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QtCanvas canvas(painter);
        metafile.Draw(canvas, {0, 0, kPreviewSize, kPreviewSize});
        painter.end();
        image.save(QString::fromStdString(Folder() + "/" + file.name + ".preview.png"));
        return image;
    }
    static QImage ReferenceOf(const CorpusFile& file)
    {
        return test::ReferenceDrawing(file, Folder(), kPreviewSize);
    }

    static bool Matches(const test::Likeness& likeness)
    {
        return likeness.correlation >= kMinCorrelation && likeness.inkRatio >= kMinInkRatio &&
               likeness.inkRatio <= kMaxInkRatio;
    }

    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::string setUpFailure_; // why the corpus could not be written
};

class MetafileCorpusFile : public MetafileCorpus, public ::testing::WithParamInterface<Row> {};

TEST_P(MetafileCorpusFile, DrawsInThePreviewAsItsReferenceDoes)
{
    const Row& row = GetParam();
    const QImage reference = ReferenceOf(row.file);
    ASSERT_GT(test::Ink(reference), 0) << "the reference of " << row.file.name << " is blank";
    const QImage preview = Preview(row.file);
    const test::Likeness likeness = test::Compare(preview, reference);
    const std::string scores = "correlation " + std::to_string(likeness.correlation) + ", ink ratio " +
                               std::to_string(likeness.inkRatio);
    std::cout << row.file.name << ": " << scores << "\n";
    if (row.expectedToMatch) {
        EXPECT_GT(test::Ink(preview), 0) << "blank preview";
        EXPECT_TRUE(Matches(likeness)) << row.file.name << " no longer matches its reference: " << scores;
    } else {
        EXPECT_FALSE(Matches(likeness)) << row.file.name << " now matches its reference (" << scores
                                        << "): mark its row as expected to match";
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, MetafileCorpusFile, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& row) {
                             std::string name;
                             for (char c : row.param.file.name)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST_F(MetafileCorpus, ADrawingOutsideItsFrameShowsNothing)
{
    EXPECT_EQ(test::Ink(ReferenceOf(kOutsideItsFrame)), 0) << "emf2svg now draws " << kOutsideItsFrame.name;
    EXPECT_EQ(test::Ink(Preview(kOutsideItsFrame)), 0) << "the preview now draws " << kOutsideItsFrame.name;
}

// The references that the thresholds were calibrated on: each drawn by the
// renderer of its kind, and each such that the preview draws its file right.
const std::vector<CorpusFile> kCalibration = {
    {"inkscape/shapes.emf", Writer::Inkscape, "shapes.svg", Reference::SourceSvg},
    {"inkscape/paths.wmf", Writer::Inkscape, "paths.svg", Reference::SourceSvg},
    {"inkscape/picture.emf", Writer::Inkscape, "picture.svg", Reference::SourceSvg},
    {"gnuplot/plot.emf", Writer::Gnuplot, "plot.gp", Reference::Emf2svg},
};

TEST_F(MetafileCorpus, ShiftsOfAPixelStayAlike)
{
    for (const CorpusFile& file : kCalibration) {
        const QImage reference = ReferenceOf(file);
        for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}, {-1, -1}}) {
            QImage shifted(reference.size(), QImage::Format_RGB32);
            shifted.fill(Qt::white);
            QPainter(&shifted).drawImage(dx, dy, reference);
            const test::Likeness likeness = test::Compare(shifted, reference);
            std::cout << file.name << " shifted by " << dx << ", " << dy << ": " << likeness.correlation << "\n";
            EXPECT_TRUE(Matches(likeness)) << file.name << " shifted by " << dx << ", " << dy << ": correlation "
                                           << likeness.correlation << ", ink ratio " << likeness.inkRatio;
        }
    }
}

TEST_F(MetafileCorpus, WrongPairsFallApart)
{
    for (std::size_t i = 0; i < kCalibration.size(); ++i) {
        const QImage preview = Preview(kCalibration[i]);
        const QImage other = ReferenceOf(kCalibration[(i + 1) % kCalibration.size()]);
        const test::Likeness unrelated = test::Compare(preview, other);
        EXPECT_FALSE(Matches(unrelated)) << kCalibration[i].name << " against another file's reference: correlation "
                                         << unrelated.correlation;
        const QImage upsideDown = ReferenceOf(kCalibration[i]).mirrored(false, true);
        const test::Likeness misplaced = test::Compare(preview, upsideDown);
        EXPECT_FALSE(Matches(misplaced)) << kCalibration[i].name << " against its reference upside down: correlation "
                                         << misplaced.correlation;
        std::cout << kCalibration[i].name << ": against another file's reference " << unrelated.correlation
                  << ", against its own upside down " << misplaced.correlation << "\n";
    }
}

} // namespace
} // namespace ruvelt
