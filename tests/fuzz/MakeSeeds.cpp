// Writes the fuzz targets' seed corpora from the tests' fixture writers:
//   fuzz_make_seeds tests/fuzz/corpus

#include "tests/support/BmpWriter.h"
#include "tests/support/JpegWriter.h"
#include "tests/support/IconWriter.h"
#include "tests/support/MetafileWriter.h"
#include "tests/support/TempDir.h"

#include <jpeglib.h>

#include <cstdio>
#include <filesystem>
#include <string>

using namespace ruvelt;
using namespace ruvelt::test;
namespace fs = std::filesystem;

namespace {

// The factors of 40 stay within a byte for the small sizes used here, since a width of 6 tops out
// at 200.
Rgb Gradient(int x, int y) { return {static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 40), 128}; }

// A palette index per pixel that changes along each row and down the columns.
std::uint32_t Index(int x, int y) { return static_cast<std::uint32_t>(x + y); }

// n entries whose red rises by 17 and green falls by 17; with 16 entries, index 15 reaches red 255
// and green 0.
std::vector<Rgb> Palette(int n)
{
    return ColorTable(n, [](int i) { return Rgb{static_cast<std::uint8_t>(i * 17), static_cast<std::uint8_t>(255 - i * 17), 7}; });
}

void WriteBitmaps(const fs::path& dir)
{
    // Writes a picture described by a BmpSpec under the given name in the folder.
    const auto write = [&](const std::string& name, const BmpSpec& picture) {
        WriteFileBytes((dir / name).string(), WriteBmp(picture));
    };
    WriteFileBytes((dir / "24bit.bmp").string(), Bmp24(5, 3, Gradient));
    // 1, 4 and 8 bits per pixel, with 2 colours for 1 bit and 16 otherwise; the negative height
    // gives top-down rows, and PackRows' fourth argument is true exactly where the height is
    // negative.
    for (int bits : {1, 4, 8})
        write("indexed" + std::to_string(bits) + ".bmp",
              {.width = 6, .height = -3, .bitCount = bits, .colorTable = Palette(bits == 1 ? 2 : 16),
               .pixels = PackRows(6, 3, bits, true, Index)});
    // A 12-byte header, the short OS/2 form, with bottom-up rows.
    write("os2.bmp", {.width = 4, .height = 2, .bitCount = 8, .headerSize = 12, .colorTable = Palette(16),
                      .pixels = PackRows(4, 2, 8, false, Index)});

    // Compression 3 takes its own masks; these three split 16 bits 5-6-5.
    write("bitfields16.bmp",
          {.width = 3, .height = 2, .bitCount = 16, .compression = 3, .masks = {{0xF800, 0x07E0, 0x001F}},
           .pixels = PackRows(3, 2, 16, false, [](int x, int y) { return static_cast<std::uint32_t>(x * 0x1234 + y); })});
    // The same masks over 32 bits, behind the 124-byte V5 header.
    write("bitfields32v5.bmp",
          {.width = 3, .height = 2, .bitCount = 32, .compression = 3, .headerSize = 124, .masks = {{0xFF0000, 0xFF00, 0xFF}},
           .pixels = PackRows(3, 2, 32, false, [](int x, int y) { return static_cast<std::uint32_t>(x * 0x10203 + y); })});

    // Run-length 8-bit data; the bytes are laid out by hand rather than packed.
    const BmpSpec rle8{.width = 8, .height = 4, .bitCount = 8, .compression = 1, .colorTable = Palette(16),
                       .pixels = {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 2, 1, 1, 4, 5, 0, 0, 0, 1}};
    write("rle8.bmp", rle8);
    // Compression 2 is the 4-bit run-length form, again with a hand-made stream.
    write("rle4.bmp", {.width = 8, .height = 4, .bitCount = 4, .compression = 2, .colorTable = Palette(16),
                       .pixels = {5, 0x12, 0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 2, 0, 1}});

    // Run-length escapes: a delta that skips pixels and rows, an odd
    // absolute run with its pad byte, a run that overruns its row.
    BmpSpec escapes = rle8;
    // A copy of the rle8 spec, so the size and palette stay the same and only the stream differs.
    escapes.pixels = {0, 2, 3, 1, 2, 7, 0, 3, 4, 5, 6, 0, 12, 9, 0, 0, 1, 2, 0, 1};
    write("rle8-escapes.bmp", escapes);

    // 32 bits per pixel without masks, stored top-down.
    write("plain32-topdown.bmp",
          {.width = 3, .height = -2, .bitCount = 32,
           .pixels = PackRows(3, 2, 32, true, [](int x, int y) { return static_cast<std::uint32_t>(0x80FF2010 * (x + 1) + y); })});
    // 16 bits without compression or masks.
    write("rgb555.bmp",
          {.width = 5, .height = 2, .bitCount = 16,
           .pixels = PackRows(5, 2, 16, false, [](int x, int y) { return static_cast<std::uint32_t>(0x7C1F >> x | y << 5); })});

    // A pixel array after a gap, and a short one whose top rows are missing.
    write("gap-short.bmp",
          {.width = 4, .height = 4, .gapBeforePixels = 6,
           .pixels = PackRows(4, 2, 24, false, [](int x, int y) { return static_cast<std::uint32_t>(x * 0x102030 + y); })});

    // A tiny file claiming the largest picture libjpeg encodes.
    write("huge-claim.bmp", {.width = 65500, .height = 65500, .bitCount = 1, .colorTable = Palette(2), .pixels = {0x55, 0xAA}});
}

void WriteIcons(const fs::path& dir)
{
    // The base image: x drives red and y drives blue, under alpha 200.
    IconImageSpec dib;
    dib.pixel = [](int x, int y) { return Rgba{static_cast<std::uint8_t>(x * 8), 0, static_cast<std::uint8_t>(y * 8), 200}; };
    // A 16 x 16, 4-bit copy with a palette, so dib.ico carries two images of different sizes and
    // depths.
    IconImageSpec small = dib;
    small.width = small.height = 16;
    small.bitCount = 4;
    small.palette = Palette(16);
    WriteFileBytes((dir / "dib.ico").string(), WriteIcon({dib, small}));
    // An 8 x 8 image stored as PNG, alone in png.ico and again last in depths.ico.
    IconImageSpec png = dib;
    png.png = true;
    png.width = png.height = 8;
    WriteFileBytes((dir / "png.ico").string(), WriteIcon({png}));

    // Every bitmap depth, masks without alpha, and a PNG among them.
    std::vector<IconImageSpec> depths;
    // 1, 8 and 24 bits, each with alphaChannel off, and a palette only for 8 bits or fewer: 2
    // colours for 1 bit, 16 for 8.
    for (int bits : {1, 8, 24}) {
        IconImageSpec image;
        image.width = image.height = 8;
        image.bitCount = bits;
        image.alphaChannel = false;
        if (bits <= 8)
            image.palette = Palette(bits == 1 ? 2 : 16);
        // The alpha is 0 where (x + y) % 3 is 0 and 255 elsewhere.
        image.pixel = [](int x, int y) {
            return Rgba{static_cast<std::uint8_t>(x * 30), 9, static_cast<std::uint8_t>(y * 30),
                        static_cast<std::uint8_t>((x + y) % 3 ? 255 : 0)};
        };
        depths.push_back(image);
    }
    depths.push_back(png);
    WriteFileBytes((dir / "depths.ico").string(), WriteIcon(depths));
}

// A small 4 x 4 24-bit bitmap as metafile records carry one.
Bytes SmallDib()
{
    // Bottom-up rows: PackRows' fourth argument is false here.
    return PackedDib({.width = 4, .height = 4,
                      .pixels = PackRows(4, 4, 24, false, [](int x, int y) { return static_cast<std::uint32_t>(x * 0x400000 + y * 0x40); })});
}

// Each int keeps only its low 16 bits, so -1 becomes 0xFFFF.
Bytes Words(std::initializer_list<int> words)
{
    Bytes out;
    for (const int w : words)
        Put16(out, static_cast<std::uint32_t>(w) & 0xFFFF);
    return out;
}

// Each value is written as 32 bits, with negatives kept as their two's-complement bits.
Bytes Values(std::initializer_list<std::int32_t> values)
{
    Bytes out;
    for (const std::int32_t v : values)
        Put32(out, static_cast<std::uint32_t>(v));
    return out;
}

// Takes a by value, so it appends to its own copy and returns it.
Bytes Joined(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One record of each kind the player knows, in a plausible order, so that
// the fuzzer starts from every handler.
void WriteWmfTour(const fs::path& dir)
{
    Bytes font = Words({24, 0, 0, 0, 700, 0x0101, 0, 0, 0}); // a cell height
    // The face name follows the fixed words, ended by a NUL.
    font.insert(font.end(), {'A', 'r', 'i', 'a', 'l', 0});
    Bytes text = Words({5});
    // "Hello" and its NUL make 6 bytes, an even count, followed by two more words.
    text.insert(text.end(), {'H', 'e', 'l', 'l', 'o', 0});
    text = Joined(text, Words({100, 50}));
    Bytes extText = Words({300, 40, 3, 0x0004, 10, 290, 200, 330});
    // Three characters and a NUL, then one width of 20 for each character.
    extText.insert(extText.end(), {'a', 'b', 'c', 0});
    extText = Joined(extText, Words({20, 20, 20}));

    WmfWriter wmf(0, 0, 1000, 1000, 1440, 16);
    // Objects are selected right after they are made, by their slots in creation order: pen 0,
    // brush 1, font 2, pattern brush 3; the closing deletes free slots 3 and 0.
    wmf.Record(META_SETMAPMODE, {8})                         // map mode
        .Record(META_SETWINDOWORG, {0, 0})
        .Record(META_SETWINDOWEXT, {1000, 1000})
        .Record(META_OFFSETWINDOWORG, {10, 10})              // offset window origin
        .Record(META_SCALEWINDOWEXT, {1, 1, 1, 1})           // scale window extent
        .Record(META_SETPOLYFILLMODE, {2})                   // fill mode: winding
        .Record(META_SETBKMODE, {2})                         // background: opaque
        .Record(META_SETBKCOLOR, {0x00FF, 0x00FF})
        .Record(META_SETTEXTCOLOR, {0x0000, 0x0080})
        .Record(META_SETTEXTALIGN, {0x0018})                 // text align
        .Record(META_SAVEDC, {})                             // save
        .Record(META_CREATEPENINDIRECT, {0x1102, 5, 0, 0xFF00, 0}) // dotted pen, square ends, bevelled
        .Record(META_SELECTOBJECT, {0})
        .Record(META_CREATEBRUSHINDIRECT, {2, 0x00FF, 0, 3}) // hatched brush
        .Record(META_SELECTOBJECT, {1})
        .RecordBytes(META_CREATEFONTINDIRECT, font)
        .Record(META_SELECTOBJECT, {2})
        .RecordBytes(META_DIBCREATEPATTERNBRUSH, Joined(Words({5, 0}), SmallDib())) // pattern brush
        .Record(META_SELECTOBJECT, {3})
        .Record(META_MOVETO, {100, 100})
        .Record(META_LINETO, {200, 400})
        .Record(META_POLYLINE, {3, 0, 0, 500, 100, 900, 0})
        .RecordBytes(META_POLYPOLYGON, Words({2, 3, 3, 10, 10, 90, 10, 50, 90, 510, 510, 590, 510, 550, 590}))
        .Record(META_ROUNDRECT, {40, 40, 800, 800, 600, 600}) // round rectangle
        .Record(META_ARC, {0, 1000, 500, 1000, 900, 900, 600, 600}) // arc
        .Record(META_PIE, {100, 0, 0, 100, 300, 300, 0, 0})  // pie
        .Record(META_CHORD, {0, 0, 100, 100, 400, 400, 200, 200}) // chord
        .RecordBytes(META_TEXTOUT, text)
        .RecordBytes(META_EXTTEXTOUT, extText)
        .Record(META_PATBLT, {0x0062, 0x00F0, 50, 50, 700, 700}) // pattern fill
        .RecordBytes(META_STRETCHDIB, Joined(Words({0x0020, 0x00CC, 0, 4, 4, 0, 0, 200, 200, 700, 100}), SmallDib()))
        .RecordBytes(META_DIBSTRETCHBLT, Joined(Words({0x0020, 0x00CC, 4, 4, 0, 0, 100, 100, 850, 850}), SmallDib()))
        .RecordBytes(META_DIBBITBLT, Joined(Words({0x0020, 0x00CC, 0, 0, 4, 4, 10, 900}), SmallDib()))
        .Record(META_RESTOREDC, {-1})                        // restore
        .Record(META_DELETEOBJECT, {3})
        .Record(META_DELETEOBJECT, {0});
    // Finish gives back the whole file's bytes.
    WriteFileBytes((dir / "tour.wmf").string(), wmf.Finish());
}

void WriteEmfTour(const fs::path& dir)
{
    // Turns each float into its bytes, for the transform records.
    const auto floats = [](std::initializer_list<float> values) {
        Bytes out;
        for (const float v : values)
            PutFloat(out, v);
        return out;
    };
    // Five ints, then eight single bytes, then the face name in UTF-16.
    Bytes logFont = Values({-16, 0, 0, 0, 400});
    logFont.insert(logFont.end(), {1, 0, 0, 0, 0, 0, 0, 0});
    PutUtf16(logFont, u"Sans");
    // Resized to 96 bytes, so zeros fill out the face name.
    logFont.resize(92 + 4, 0);
    Bytes text = Joined(Values({0, 0, 95, 95, 1}), floats({1, 1}));
    // The record's offsets count from its start, 8 bytes before this body: the string at record
    // offset 76 starts at body offset 68, straight after these values.
    text = Joined(text, Values({10, 40, 3, 76, 0, 0, 0, 95, 95, 84}));
    PutUtf16(text, u"Hi!");
    // "Hi!" is 6 bytes, ending at body offset 74; padding to 76 puts the widths at record offset
    // 84, the last value above, with one width per character.
    text.resize(84 - 8, 0);
    text = Joined(text, Values({8, 8, 8}));
    const Bytes dib = SmallDib();
    // The byte count after the 40-byte header at the front of the packed bitmap.
    const auto dibSize = static_cast<std::int32_t>(dib.size() - 40);

    EmfWriter emf;
    // Each create record names its handle first: pen 1, extended pens 2 and 6, brush 3, pattern
    // brush 4, font 5; the selects and deletes below use those numbers.
    emf.Record(EMR_SETMAPMODE, {1})                          // map mode
        .Record(EMR_SETWINDOWEXTEX, {100, 100})
        .Record(EMR_SETWINDOWORGEX, {0, 0})
        .Record(EMR_SETVIEWPORTEXTEX, {96, 96})
        .Record(EMR_SETVIEWPORTORGEX, {0, 0})
        .Record(EMR_SCALEVIEWPORTEXTEX, {1, 1, 1, 1})
        .RecordBytes(EMR_SETWORLDTRANSFORM, floats({1, 0.1f, -0.1f, 1, 2, 3})) // world transform
        .RecordBytes(EMR_MODIFYWORLDTRANSFORM, Joined(floats({1, 0, 0, 1, 0, 0}), Values({1})))
        .Record(EMR_SETBKMODE, {2})
        .Record(EMR_SETPOLYFILLMODE, {2})
        .Record(EMR_SETTEXTALIGN, {0x18})
        .Record(EMR_SETTEXTCOLOR, {0x00FF00})
        .Record(EMR_SETBKCOLOR, {0x0000FF})
        .Record(EMR_SETARCDIRECTION, {2})                    // arcs clockwise
        .Record(EMR_SAVEDC, {})
        .Record(EMR_SETMITERLIMIT, {4})
        .Record(EMR_CREATEPEN, {1, 1, 3, 0, 0xFF0000})
        .Record(EMR_EXTCREATEPEN, {2, 0, 0, 0, 0, 0x00012201, 4, 0, 0x00FF00, 0, 0}) // geometric pen: dashes, flat ends, mitred
        .Record(EMR_EXTCREATEPEN, {6, 0, 0, 0, 0, 0x00010207, 2, 0, 0x0000FF, 0, 3, 6, 2, 1}) // a user style of three lengths
        .Record(EMR_CREATEBRUSHINDIRECT, {3, 2, 0x808080, 1})
        .RecordBytes(EMR_CREATEDIBPATTERNBRUSHPT, Joined(Values({4, 0, 32, 40, 72, dibSize}), dib)) // pattern brush
        .RecordBytes(EMR_EXTCREATEFONTINDIRECTW, Joined(Values({5}), logFont))
        .Record(EMR_SELECTOBJECT, {1})
        .Record(EMR_SELECTOBJECT, {3})
        .Record(EMR_SELECTOBJECT, {static_cast<std::int32_t>(0x80000005)}) // a stock object
        .Record(EMR_SELECTOBJECT, {5})
        .Record(EMR_MOVETOEX, {5, 5})
        .Record(EMR_LINETO, {90, 10})
        .Record(EMR_POLYLINE, {0, 0, 95, 95, 3, 1, 1, 50, 90, 90, 1})
        .Record(EMR_POLYLINE16, {0, 0, 95, 95, 2, 0x00050005, 0x005A005A})
        .Record(EMR_POLYBEZIER, {0, 0, 95, 95, 4, 0, 0, 30, 90, 60, 0, 90, 90})
        .Record(EMR_POLYBEZIERTO16, {0, 0, 95, 95, 3, 0x00100010, 0x00200040, 0x00300010})
        .Record(EMR_POLYGON16, {0, 0, 95, 95, 3, 0x00000000, 0x0000005F, 0x005F0000})
        .Record(EMR_POLYLINETO16, {0, 0, 95, 95, 2, 0x00400040, 0x00100050})
        .Record(EMR_POLYPOLYLINE16, {0, 0, 95, 95, 2, 4, 2, 2, 0x00010001, 0x00020002, 0x00030003, 0x00040004})
        .Record(EMR_POLYPOLYGON, {0, 0, 95, 95, 2, 6, 3, 3, 1, 1, 40, 1, 20, 40, 50, 50, 90, 50, 70, 90})
        .Record(EMR_ROUNDRECT, {10, 10, 80, 60, 20, 20})
        .Record(EMR_ARC, {10, 10, 90, 90, 90, 50, 50, 10})
        .Record(EMR_CHORD, {20, 20, 70, 70, 70, 20, 20, 70})
        .Record(EMR_PIE, {30, 30, 60, 60, 60, 45, 45, 30})
        .Record(EMR_ARCTO, {0, 0, 50, 50, 50, 25, 25, 0})
        .Record(EMR_BEGINPATH, {})
        .Record(EMR_MOVETOEX, {10, 10})
        .Record(EMR_LINETO, {80, 20})
        .Record(EMR_LINETO, {40, 80})
        .Record(EMR_CLOSEFIGURE, {})
        .Record(EMR_ENDPATH, {})
        .Record(EMR_STROKEANDFILLPATH, {0, 0, 95, 95})
        .Record(EMR_BEGINPATH, {})
        .Record(EMR_LINETO, {1, 1})
        .Record(EMR_ABORTPATH, {})
        .RecordBytes(EMR_EXTTEXTOUTW, text)
        .RecordBytes(EMR_STRETCHDIBITS, Joined(Values({0, 0, 95, 95, 10, 10, 0, 0, 4, 4, 80, 40, 120, dibSize, 0, 0x00CC0020, 30, 30}), dib))
        .RecordBytes(EMR_BITBLT, Joined(Joined(Values({0, 0, 95, 95, 50, 50, 20, 20, 0x00CC0020, 0, 0}), floats({1, 0, 0, 1, 0, 0})),
                                Joined(Values({0, 0, 100, 40, 140, dibSize}), dib)))
        .RecordBytes(EMR_STRETCHBLT, Joined(Joined(Values({0, 0, 95, 95, 60, 0, 30, 30, 0x00CC0020, 0, 0}), floats({1, 0, 0, 1, 0, 0})),
                                Joined(Values({0, 0, 108, 40, 148, dibSize, 4, 4}), dib)))
        .Record(EMR_GRADIENTFILL, {0, 0, 95, 95, 2, 1, 0, 5, 5, 0xFF00, 0, 90, 90, 0, 0xFF00, 0, 1}) // across
        .Record(EMR_GRADIENTFILL, {0, 0, 95, 95, 2, 1, 1, 5, 5, 0xFF00, 0, 90, 90, 0, 0xFF00, 1, 0}) // down
        .Record(EMR_RESTOREDC, {-1})
        .Record(EMR_DELETEOBJECT, {5})
        .Record(EMR_DELETEOBJECT, {1});
    // The tour goes through every record handler, with paths drawn, aborted and filled, text,
    // bitmap copies and gradients.
    WriteFileBytes((dir / "tour.emf").string(), emf.Finish());

    // The description straight after the header's fixed fields.
    EmfHeaderSpec described;
    described.headerSize = 88;
    // The explicit length of 19 keeps both embedded NULs: "a writer" is 8 characters, "a picture"
    // is 9, plus the two NULs.
    described.description = std::u16string(u"a writer\0a picture\0", 19);
    WriteFileBytes((dir / "described.emf").string(),
                   EmfWriter(described).Record(EMR_RECTANGLE, {10, 10, 80, 80}).Finish());
}

void WriteMetafiles(const fs::path& dir)
{
    // Four arguments here, against six for the tour's writer.
    WmfWriter wmf(0, 0, 1000, 1000);
    wmf.Record(META_SETWINDOWORG, {0, 0})                    // window origin
        .Record(META_SETWINDOWEXT, {1000, 1000})             // window extent
        .Record(META_CREATEPENINDIRECT, {0, 3, 0, 0x00FF, 0}) // pen
        .Record(META_SELECTOBJECT, {0})
        .Record(META_RECTANGLE, {900, 900, 100, 100})        // rectangle
        .Record(META_ELLIPSE, {800, 600, 200, 400})          // ellipse
        .Record(META_POLYGON, {3, 10, 10, 500, 10, 250, 400});
    // A small WMF of basic shapes; the tours add one record of each kind after it.
    WriteFileBytes((dir / "shapes.wmf").string(), wmf.Finish());

    // Its EMF match: a pen, two shapes and a filled path.
    EmfWriter emf;
    emf.Record(EMR_CREATEPEN, {1, 0, 2, 0, 0x0000FF})        // pen
        .Record(EMR_SELECTOBJECT, {1})
        .Record(EMR_RECTANGLE, {10, 10, 90, 90})             // rectangle
        .Record(EMR_ELLIPSE, {20, 20, 80, 60})               // ellipse
        .Record(EMR_BEGINPATH, {})                           // path
        .Record(EMR_MOVETOEX, {5, 5})
        .Record(EMR_LINETO, {95, 50})
        .Record(EMR_LINETO, {5, 95})
        .Record(EMR_ENDPATH, {})
        .Record(EMR_FILLPATH, {0, 0, 100, 100});
    WriteFileBytes((dir / "shapes.emf").string(), emf.Finish());
    WriteWmfTour(dir);
    WriteEmfTour(dir);
}

// A 16 x 8 JPEG of the given colour space at libjpeg's default quality, its
// samples ramps across and down.
Bytes Jpeg(J_COLOR_SPACE space, int components, bool progressive, int restartRows)
{
    // Each sample is (x * components + c) * 5 + y * 20, cut to a byte: for x = 15, 4 components, c
    // = 3, y = 7 that is 63 * 5 + 140 = 455, stored as 199.
    return WriteJpeg({.width = 16, .height = 8, .space = space, .progressive = progressive, .quality = 0,
                      .restartRows = restartRows, .samples = [components](int x, int y) {
                          std::vector<std::uint8_t> s(static_cast<std::size_t>(components));
                          for (std::size_t c = 0; c < s.size(); ++c)
                              s[c] = static_cast<std::uint8_t>((static_cast<std::size_t>(x * components) + c) * 5 +
                                                               static_cast<std::size_t>(y) * 20);
                          return s;
                      }});
}

void WriteJpegSeeds(const fs::path& dir)
{
    // Progressive RGB, baseline RGB with restarts every 2 rows, grayscale, and progressive CMYK,
    // for the JPEG header target.
    WriteFileBytes((dir / "progressive.jpg").string(), Jpeg(JCS_RGB, 3, true, 0));
    WriteFileBytes((dir / "baseline-restarts.jpg").string(), Jpeg(JCS_RGB, 3, false, 2));
    WriteFileBytes((dir / "grayscale.jpg").string(), Jpeg(JCS_GRAYSCALE, 1, false, 0));
    WriteFileBytes((dir / "cmyk.jpg").string(), Jpeg(JCS_CMYK, 4, true, 0));
}

void WriteQualities(const fs::path& dir)
{
    int n = 0;
    // Written as q0..q8: texts with a space, a sign, a '$' prefix, letters, an uppercase "0X", one
    // past the int32 range, and an empty file.
    for (const char* text : {"100", " 50", "-1", "$FF", "x10", "0X7fffffff", "2147483648", "abc", ""}) {
        const std::string s(text);
        WriteFileBytes((dir / ("q" + std::to_string(n++))).string(), Bytes(s.begin(), s.end()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Takes exactly one argument, the corpus folder; anything else is a usage error with exit 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path top(argv[1]);
    // One subfolder per target, named as the targets are; each writer below fills its own.
    for (const char* target : {"bitmap", "icon", "metafile", "jpegheader", "quality"})
        fs::create_directories(top / target);
    WriteBitmaps(top / "bitmap");
    WriteIcons(top / "icon");
    WriteMetafiles(top / "metafile");
    WriteJpegSeeds(top / "jpegheader");
    WriteQualities(top / "quality");
    return 0;
}
