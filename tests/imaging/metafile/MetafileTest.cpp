#include "imaging/metafile/Metafile.h"

#include "imaging/picture/Picture.h"
#include "runtime/Exception.h"
#include "tests/support/MetafileWriter.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace ruvelt;
using namespace ruvelt::test;

namespace {

constexpr TRect kPreview{0, 0, 113, 113};

Bytes Wmf() { return WmfWriter(0, 0, 1000, 1000).Record(META_RECTANGLE, {1000, 1000, 0, 0}).Finish(); }
Bytes Emf() { return EmfWriter().Record(EMR_RECTANGLE, {0, 0, 96, 96}).Finish(); }

void Load(TMetafile& metafile, const Bytes& file, const std::string& name = "picture.wmf")
{
    TempDir dir;
    metafile.LoadFromFile(dir.Write(name, file));
}

// Counts the calls only, for playbacks too long to record.
class CountingCanvas final : public TCanvas {
public:
    std::size_t calls = 0;
    void DrawImage(const TRectF&, const PixelImage&) override { ++calls; }
    void DrawPath(const CanvasPath&, const TPen*, const TBrush*, FillRule) override { ++calls; }
    void DrawText(const CanvasText&) override { ++calls; }
};

// StretchDIBits with the given header and bits: destination, source,
// offsets and sizes, colour use, raster operation, destination size.
Bytes StretchDibits(const Bytes& header, const Bytes& bits, int width, int height, int srcWidth, int srcHeight)
{
    Bytes b(16, 0);
    for (const int v : {0, 0, 0, 0, srcWidth, srcHeight})
        Put32(b, static_cast<std::uint32_t>(v));
    Put32(b, 80);
    Put32(b, static_cast<std::uint32_t>(header.size()));
    Put32(b, static_cast<std::uint32_t>(80 + header.size()));
    Put32(b, static_cast<std::uint32_t>(bits.size()));
    Put32(b, 0);
    Put32(b, 0x00CC0020);
    Put32(b, static_cast<std::uint32_t>(width));
    Put32(b, static_cast<std::uint32_t>(height));
    b.insert(b.end(), header.begin(), header.end());
    b.insert(b.end(), bits.begin(), bits.end());
    return b;
}

Bytes InfoHeader(int width, int height)
{
    Bytes dib = PackedDib({.width = width, .height = height});
    dib.resize(40);
    return dib;
}

} // namespace

// An enhanced metafile is told by its content: more than 100 bytes, a
// first number of 1 and " EMF" at 40. Everything else must be placeable.
TEST(MetafileLoad, TheContentNotTheNameTellsTheKind)
{
    TempDir dir;
    for (const auto& [name, file] : {std::pair{"enhanced.wmf", Emf()}, std::pair{"windows.emf", Wmf()}}) {
        TPicture picture;
        picture.LoadFromFile(dir.Write(name, file));
        RecordingCanvas canvas;
        picture.Graphic()->Draw(canvas, kPreview);
        ASSERT_EQ(canvas.paths.size(), 1u) << name;
        EXPECT_NEAR(EndPoints(canvas.paths[0].path)[2].x, 113, 1e-9) << name;
        EXPECT_NEAR(EndPoints(canvas.paths[0].path)[2].y, 113, 1e-9) << name;
    }
}

TEST(MetafileLoad, RefusesWhatIsNeitherKindOrCannotBeWalked)
{
    auto patched = [](Bytes b, std::size_t at, std::uint8_t value) { b.at(at) = value; return b; };
    const Bytes wmf = Wmf(), emf = Emf();
    const std::size_t wmfRecords = 22 + 18, emfRecords = 108;
    Bytes shortEmf = emf;
    shortEmf.resize(100);

    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"a bitmap", Bmp24(4, 4, [](int, int) { return Rgb{}; })},
        {"no placeable key", patched(wmf, 0, 0xD6)},
        {"a wrong checksum", patched(wmf, 20, static_cast<std::uint8_t>(wmf[20] ^ 1))},
        {"bounds changed under the checksum", patched(wmf, 6, 5)},
        {"only the placeable header", Bytes(wmf.begin(), wmf.begin() + 22)},
        {"metafile type 3", patched(wmf, 22, 3)},
        {"a record past the end", patched(wmf, wmfRecords, 0xF0)},
        {"a record of no words", patched(wmf, wmfRecords, 0)},
        {"an enhanced metafile of 100 bytes", shortEmf},
        {"an enhanced header of 80 bytes", patched(emf, 4, 80)},
        {"an enhanced record past the end", patched(emf, emfRecords + 5, 0x10)},
        {"an enhanced record of 4 bytes", patched(emf, emfRecords + 4, 4)},
        {"an enhanced record of 30 bytes", patched(emf, emfRecords + 4, 30)},
    };
    for (const Case& c : cases) {
        TMetafile metafile;
        Load(metafile, wmf);
        try {
            Load(metafile, c.file);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), "Metafile is not valid") << c.name;
        }
        // The metafile held before stays.
        RecordingCanvas canvas;
        metafile.Draw(canvas, kPreview);
        EXPECT_EQ(canvas.paths.size(), 1u) << c.name;
    }
}

// Without its end record a metafile still plays when its last record ends
// where the file does.
TEST(MetafileLoad, AMetafileWithoutItsEndRecordPlaysToTheEndOfTheFile)
{
    for (const Bytes& file : {WmfWriter(0, 0, 1000, 1000).Record(META_RECTANGLE, {10, 10, 0, 0}).Finish(false),
                              EmfWriter().Record(EMR_RECTANGLE, {0, 0, 10, 10}).Finish(false)}) {
        TMetafile metafile;
        Load(metafile, file);
        RecordingCanvas canvas;
        metafile.Draw(canvas, kPreview);
        EXPECT_EQ(canvas.paths.size(), 1u);
    }
}

TEST(MetafileLoad, ItsSizeIsTheFrameOrTheBoundsAt96PixelsPerInch)
{
    EmfHeaderSpec noFrame;
    noFrame.frame[2] = noFrame.frame[3] = 0;
    noFrame.bounds[2] = 199;
    noFrame.bounds[3] = 49;
    EmfHeaderSpec wholeRange; // 4294967295 hundredths of a millimetre each way
    wholeRange.frame[0] = wholeRange.frame[1] = INT32_MIN;
    wholeRange.frame[2] = wholeRange.frame[3] = INT32_MAX;
    struct Case {
        const char* name;
        Bytes file;
        int width, height;
    } cases[] = {
        {"enhanced: the frame", Emf(), 96, 96},
        {"enhanced: the bounds when the frame is empty", EmfWriter(noFrame).Finish(), 200, 50},
        {"enhanced: a frame across the whole 32-bit range", EmfWriter(wholeRange).Finish(), 162329473, 162329473},
        {"placeable, 1440 units per inch", WmfWriter(0, 0, 1440, 720, 1440).Finish(), 96, 48},
        {"placeable, 1000 units per inch", WmfWriter(0, 0, 1000, 1000, 1000).Finish(), 96, 96},
        {"placeable without units per inch", WmfWriter(10, 10, 60, 30, 0).Finish(), 50, 20},
    };
    for (const Case& c : cases) {
        TMetafile metafile;
        Load(metafile, c.file);
        EXPECT_EQ(metafile.Width(), c.width) << c.name;
        EXPECT_EQ(metafile.Height(), c.height) << c.name;
    }
}

// Counts of a billion: the record's size bounds them, and playback ends at
// the record that claims more than it holds.
TEST(MetafileHostile, ABillionPointsEndPlaybackWithoutTakingMemory)
{
    // After the bounds: a polyline's count; a poly-polygon's figure count,
    // point total and counts.
    auto record = [](std::initializer_list<std::uint32_t> values) {
        Bytes b(16, 0);
        for (const std::uint32_t v : values)
            Put32(b, v);
        return b;
    };
    struct Case {
        const char* name;
        std::uint32_t type;
        Bytes content;
    } cases[] = {
        {"a billion points", EMR_POLYLINE, record({1000000000})},
        {"a billion figures", EMR_POLYPOLYGON, record({1000000000, 1000000000})},
        {"counts past the record", EMR_POLYPOLYGON, record({2, 4, 0x7FFFFFFF, 0x7FFFFFFF})},
    };
    for (const Case& c : cases) {
        EmfWriter emf;
        emf.Record(EMR_RECTANGLE, {0, 0, 10, 10}).RecordBytes(c.type, c.content).Record(EMR_RECTANGLE, {0, 0, 20, 20});
        TMetafile metafile;
        Load(metafile, emf.Finish());
        RecordingCanvas canvas;
        metafile.Draw(canvas, kPreview);
        EXPECT_EQ(canvas.Calls(), 1u) << c.name;
    }
}

// A bitmap that claims 65535 x 65535 pixels over a few bytes ends playback;
// one stretched over a billion units is drawn only where the preview is.
TEST(MetafileHostile, BitmapsAreReadWhereTheyLieAndCutToThePreview)
{
    EmfWriter huge;
    huge.RecordBytes(EMR_STRETCHDIBITS, StretchDibits(InfoHeader(65535, 65535), Bytes(64, 0), 96, 96, 65535, 65535));
    TMetafile first;
    Load(first, huge.Finish());
    RecordingCanvas none;
    first.Draw(none, kPreview);
    EXPECT_EQ(none.Calls(), 0u);

    EmfWriter wide;
    wide.RecordBytes(EMR_STRETCHDIBITS, StretchDibits(InfoHeader(1, 1), {0, 0, 255, 0}, 1000000000, 1000000000, 1, 1));
    TMetafile second;
    Load(second, wide.Finish());
    RecordingCanvas canvas;
    second.Draw(canvas, kPreview);
    ASSERT_EQ(canvas.images.size(), 1u);
    EXPECT_EQ(canvas.images[0].dest, (TRectF{0, 0, 113, 113}));
    EXPECT_EQ(canvas.images[0].image.width, 113);
    EXPECT_EQ(canvas.At(112, 112), (Rgb{255, 0, 0}));
}

// A hundred thousand saves keep a bounded stack and still pair up with
// their restores.
TEST(MetafileHostile, DeepSavesStayBoundedAndPairUp)
{
    WmfWriter wmf(0, 0, 1000, 1000);
    for (int i = 0; i < 100000; ++i)
        wmf.Record(META_SAVEDC, {});
    wmf.Record(META_RESTOREDC, {-99999}).Record(META_RECTANGLE, {1000, 1000, 0, 0});
    TMetafile metafile;
    Load(metafile, wmf.Finish());
    RecordingCanvas canvas;
    metafile.Draw(canvas, kPreview);
    ASSERT_EQ(canvas.paths.size(), 1u);
    EXPECT_NEAR(EndPoints(canvas.paths[0].path)[2].x, 113, 1e-9);
}

// More than a million lines: playback stops when its budget of work is
// spent, after most of them.
TEST(MetafileHostile, ALongPlaybackStopsWhenItsBudgetIsSpent)
{
    constexpr int kLines = 1200000;
    WmfWriter wmf(0, 0, 1000, 1000);
    for (int i = 0; i < kLines; ++i)
        wmf.Record(META_LINETO, {i % 1000, (i * 7) % 1000});
    TMetafile metafile;
    Load(metafile, wmf.Finish());
    CountingCanvas canvas;
    metafile.Draw(canvas, kPreview);
    EXPECT_LT(canvas.calls, std::size_t{kLines});
    EXPECT_GT(canvas.calls, std::size_t{kLines} / 2);
}

// Stroking a line takes the canvas time by its length (tens of ms for a
// million pixels), so a line's reach is charged too: lines far longer than
// the preview end playback long before as many short ones would.
TEST(MetafileHostile, LinesReachingFarSpendTheBudgetByTheirReach)
{
    constexpr int kLines = 20000;
    const auto play = [](int reach) {
        WmfWriter wmf(0, 0, 100, 100); // 1.13 pixels a unit
        for (int i = 0; i < kLines; ++i)
            wmf.Record(META_MOVETO, {-reach, 0}).Record(META_LINETO, {reach, 50});
        TMetafile metafile;
        Load(metafile, wmf.Finish());
        CountingCanvas canvas;
        metafile.Draw(canvas, kPreview);
        return canvas.calls;
    };
    EXPECT_EQ(play(50), std::size_t{kLines}) << "lines across the preview";
    const std::size_t far = play(30000); // 68,000 pixels long
    EXPECT_LT(far, std::size_t{kLines} / 2);
    EXPECT_GT(far, std::size_t{100});
}

TEST(MetafileHostile, ObjectIndexesOutsideTheTableAreIgnored)
{
    EmfWriter emf;
    emf.Record(EMR_CREATEPEN, {-1, 0, 5, 0, 0xFF}).Record(EMR_CREATEPEN, {70000, 0, 5, 0, 0xFF});
    emf.Record(EMR_RECTANGLE, {0, 0, 10, 10});
    TMetafile metafile;
    Load(metafile, emf.Finish());
    RecordingCanvas canvas;
    metafile.Draw(canvas, kPreview);
    ASSERT_EQ(canvas.paths.size(), 1u);
    EXPECT_EQ(canvas.paths[0].pen->color, (TColor{0, 0, 0}));
}
