// The three picture kinds as the Load command meets them: through the
// picture holder, which picks the reader by extension and keeps its old
// picture when a load fails.

#include "imaging/picture/Picture.h"
#include "runtime/Exception.h"
#include "tests/support/IconWriter.h"
#include "tests/support/JpegWriter.h"
#include "tests/support/MetafileWriter.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

using namespace ruvelt;
using namespace ruvelt::test;

namespace {

// The square every kind is drawn into; an icon keeps its own 32 x 32 inside it, while the
// metafiles and the JPEG are stretched to its far corner at 113.
constexpr TRect kPreview{0, 0, 113, 113};
constexpr Rgb kRed{255, 0, 0};

// One icon image with every pixel opaque red; the first test expects it drawn at 32 x 32 with
// alpha.
Bytes RedIcon()
{
    IconImageSpec plan;
    plan.pixel = [](int, int) { return Rgba{255, 0, 0, 255}; };
    return WriteIcon({plan});
}

// A red rectangle over the whole picture.
Bytes RedWmf()
{
    // The frame is 100 x 100 units and the rectangle fills it, so played into the preview its far
    // corner lands at 113, 113.
    return WmfWriter(0, 0, 100, 100)
        .Record(0x02FC, {0, 0x00FF, 0x0000, 0}) // a solid red brush
        .Record(0x012D, {0})
        .Record(0x041B, {100, 100, 0, 0})
        .Finish();
}

// The same red rectangle as an enhanced metafile, played over the whole preview.
Bytes RedEmf()
{
    return EmfWriter()
        .Record(39, {1, 0, 0x0000FF, 0}) // a solid red brush at index 1
        .Record(37, {1})
        .Record(43, {0, 0, 96, 96})
        .Finish();
}

// JPEG is lossy, so a decoded solid red need only come within 3 of red in each channel; the
// channels are promoted to int before subtracting, so the difference never wraps.
bool Near(Rgb a, Rgb b)
{
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

} // namespace

TEST(PictureKinds, WhatEachKindShowsInThePreview)
{
    struct Case {
        const char* name;
        Bytes file;
        std::function<void(const RecordingCanvas&)> check;
    } cases[] = {
        {"icon.ico", RedIcon(),
         [](const RecordingCanvas& c) {
             // 32 x 32 at the corner, not stretched, over the window colour.
             ASSERT_EQ(c.images.size(), 1u);
             EXPECT_EQ(c.images[0].dest, (TRectF{0, 0, 32, 32}));
             EXPECT_TRUE(c.images[0].image.hasAlpha);
             // The icon's last pixel is red and the one diagonally past it is background, so the
             // icon was not scaled to the square.
             EXPECT_EQ(c.At(31, 31), kRed);
             EXPECT_EQ(c.At(32, 32), c.background);
             EXPECT_EQ(c.At(112, 112), c.background);
         }},
        {"drawing.wmf", RedWmf(),
         [](const RecordingCanvas& c) {
             // Played over the whole square.
             ASSERT_EQ(c.paths.size(), 1u);
             // Of the rectangle path's four end points, the third is the one checked against the
             // far corner 113, 113.
             const std::vector<TPointF> corners = EndPoints(c.paths[0].path);
             ASSERT_EQ(corners.size(), 4u);
             EXPECT_NEAR(corners[2].x, 113, 1e-9);
             EXPECT_NEAR(corners[2].y, 113, 1e-9);
             EXPECT_EQ(c.paths[0].brush->color, (TColor{255, 0, 0}));
         }},
        {"drawing.emf", RedEmf(),
         [](const RecordingCanvas& c) {
             ASSERT_EQ(c.paths.size(), 1u);
             const std::vector<TPointF> corners = EndPoints(c.paths[0].path);
             ASSERT_EQ(corners.size(), 4u);
             EXPECT_NEAR(corners[2].x, 113, 1e-9);
             EXPECT_NEAR(corners[2].y, 113, 1e-9);
             EXPECT_EQ(c.paths[0].brush->color, (TColor{255, 0, 0}));
         }},
        {"photo.jpg", WriteJpeg({.width = 8, .height = 8, .samples = Solid({255, 0, 0})}),
         [](const RecordingCanvas& c) {
             // Decoded, then stretched over the whole square as a bitmap is.
             ASSERT_EQ(c.images.size(), 1u);
             EXPECT_EQ(c.images[0].dest, (TRectF{0, 0, 113, 113}));
             EXPECT_FALSE(c.images[0].image.hasAlpha);
             EXPECT_TRUE(Near(c.At(0, 0), kRed));
             EXPECT_TRUE(Near(c.At(112, 112), kRed));
         }},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPicture picture;
        picture.LoadFromFile(dir.Write(c.name, c.file));
        RecordingCanvas canvas;
        picture.Graphic()->Draw(canvas, kPreview);
        c.check(canvas);
    }
}

TEST(PictureKinds, EachKindsRefusalKeepsThePictureShownBefore)
{
    Bytes typeTwo = RedIcon();
    // Sets the 16-bit field at byte 2 to 2; the case treats this as a cursor, which the icon
    // reader refuses.
    Set16(typeTwo, 2, 2);
    Bytes entryPastEnd = RedIcon();
    // Points the first entry's image offset at the end of the file, so the image lies wholly past
    // the data.
    Set32(entryPastEnd, IconEntryAt(0) + kIconEntryOffset, static_cast<std::uint32_t>(entryPastEnd.size()));
    Bytes badMagic = RedWmf();
    badMagic[3] = 0;
    Bytes badChecksum = RedWmf();
    badChecksum[21] ^= 0x80;
    Bytes shortEmf = RedEmf();
    shortEmf.resize(100);

    struct Case {
        const char* name;
        Bytes file;
        std::string message;
    } cases[] = {
        {"short.ico", {0, 0, 1, 0, 1}, "Stream read error"},
        {"cursor.ico", typeTwo, "Icon image is not valid"},
        {"cut.ico", entryPastEnd, "Icon image is not valid"},
        {"magic.wmf", badMagic, "Metafile is not valid"},
        {"checksum.wmf", badChecksum, "Metafile is not valid"},
        {"short.emf", shortEmf, "Metafile is not valid"},
        {"garbage.jpeg", {'G', 'I', 'F', '8', '9', 'a'}, "JPEG error #" + std::to_string(JERR_NO_SOI)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        TPicture picture;
        // Each case starts from a picture holding a good metafile, so a refused load must leave
        // that very graphic object in place, checked by pointer rather than by content.
        picture.LoadFromFile(dir.Write("before.wmf", RedWmf()));
        const TGraphic* before = picture.Graphic();
        try {
            picture.LoadFromFile(dir.Write(c.name, c.file));
            ADD_FAILURE() << c.name << " loaded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message) << c.name;
        }
        EXPECT_EQ(picture.Graphic(), before) << c.name;
    }
}
