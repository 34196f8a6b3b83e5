// Writes the fuzz targets' seed corpora from the tests' fixture writers:
//   fuzz_make_seeds tests/fuzz/corpus

#include "tests/support/BmpWriter.h"
#include "tests/support/IconWriter.h"
#include "tests/support/MetafileWriter.h"
#include "tests/support/TempDir.h"

#include <jpeglib.h>

#include <cstdio>
#include <filesystem>
#include <string>

using namespace ruvelt::test;
namespace fs = std::filesystem;

namespace {

Rgb Gradient(int x, int y) { return {static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 40), 128}; }

std::uint32_t Index(int x, int y) { return static_cast<std::uint32_t>(x + y); }

std::vector<Rgb> Palette(int n)
{
    std::vector<Rgb> table;
    for (int i = 0; i < n; ++i)
        table.push_back({static_cast<std::uint8_t>(i * 17), static_cast<std::uint8_t>(255 - i * 17), 7});
    return table;
}

void WriteBitmaps(const fs::path& dir)
{
    WriteFileBytes((dir / "24bit.bmp").string(), Bmp24(5, 3, Gradient));
    for (int bits : {1, 4, 8}) {
        BmpSpec spec;
        spec.width = 6;
        spec.height = -3;
        spec.bitCount = bits;
        spec.colorTable = Palette(bits == 1 ? 2 : 16);
        spec.pixels = PackRows(6, 3, bits, true, Index);
        WriteFileBytes((dir / ("indexed" + std::to_string(bits) + ".bmp")).string(), WriteBmp(spec));
    }
    BmpSpec core;
    core.headerSize = 12;
    core.width = 4;
    core.height = 2;
    core.bitCount = 8;
    core.colorTable = Palette(16);
    core.pixels = PackRows(4, 2, 8, false, Index);
    WriteFileBytes((dir / "os2.bmp").string(), WriteBmp(core));

    BmpSpec fields;
    fields.width = 3;
    fields.height = 2;
    fields.bitCount = 16;
    fields.compression = 3;
    fields.masks = {{0xF800, 0x07E0, 0x001F}};
    fields.pixels = PackRows(3, 2, 16, false, [](int x, int y) { return static_cast<std::uint32_t>(x * 0x1234 + y); });
    WriteFileBytes((dir / "bitfields16.bmp").string(), WriteBmp(fields));
    fields.headerSize = 124;
    fields.bitCount = 32;
    fields.masks = {{0xFF0000, 0xFF00, 0xFF}};
    fields.pixels = PackRows(3, 2, 32, false, [](int x, int y) { return static_cast<std::uint32_t>(x * 0x10203 + y); });
    WriteFileBytes((dir / "bitfields32v5.bmp").string(), WriteBmp(fields));

    BmpSpec rle8;
    rle8.width = 8;
    rle8.height = 4;
    rle8.bitCount = 8;
    rle8.compression = 1;
    rle8.colorTable = Palette(16);
    rle8.pixels = {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 2, 1, 1, 4, 5, 0, 0, 0, 1};
    WriteFileBytes((dir / "rle8.bmp").string(), WriteBmp(rle8));
    BmpSpec rle4 = rle8;
    rle4.bitCount = 4;
    rle4.compression = 2;
    rle4.pixels = {5, 0x12, 0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 2, 0, 1};
    WriteFileBytes((dir / "rle4.bmp").string(), WriteBmp(rle4));
}

void WriteIcons(const fs::path& dir)
{
    IconImageSpec dib;
    dib.pixel = [](int x, int y) { return Rgba{static_cast<std::uint8_t>(x * 8), 0, static_cast<std::uint8_t>(y * 8), 200}; };
    IconImageSpec small = dib;
    small.width = small.height = 16;
    small.bitCount = 4;
    small.palette = Palette(16);
    WriteFileBytes((dir / "dib.ico").string(), WriteIcon({dib, small}));
    IconImageSpec png = dib;
    png.png = true;
    png.width = png.height = 8;
    WriteFileBytes((dir / "png.ico").string(), WriteIcon({png}));
}

void WriteMetafiles(const fs::path& dir)
{
    WmfWriter wmf(0, 0, 1000, 1000);
    wmf.Record(0x020B, {0, 0})                 // window origin
        .Record(0x020C, {1000, 1000})          // window extent
        .Record(0x02FA, {0, 3, 0, 0x00FF, 0})  // pen
        .Record(0x012D, {0})
        .Record(0x041B, {900, 900, 100, 100})  // rectangle
        .Record(0x0418, {800, 600, 200, 400})  // ellipse
        .Record(0x0324, {3, 10, 10, 500, 10, 250, 400});
    WriteFileBytes((dir / "shapes.wmf").string(), wmf.Finish());

    EmfWriter emf;
    emf.Record(38, {1, 0, 2, 0, 0x0000FF})     // pen
        .Record(37, {1})
        .Record(43, {10, 10, 90, 90})          // rectangle
        .Record(42, {20, 20, 80, 60})          // ellipse
        .Record(59, {})                        // path
        .Record(27, {5, 5})
        .Record(54, {95, 50})
        .Record(54, {5, 95})
        .Record(60, {})
        .Record(62, {0, 0, 100, 100});
    WriteFileBytes((dir / "shapes.emf").string(), emf.Finish());
}

void WriteJpeg(const fs::path& dir)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = 16;
    cinfo.image_height = 8;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(16 * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<unsigned char>(i * 5 + cinfo.next_scanline * 20);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    WriteFileBytes((dir / "progressive.jpg").string(), Bytes(out, out + size));
    jpeg_destroy_compress(&cinfo);
    std::free(out);
}

void WriteQualities(const fs::path& dir)
{
    int n = 0;
    for (const char* text : {"100", " 50", "-1", "$FF", "x10", "0X7fffffff", "2147483648", "abc", ""}) {
        const std::string s(text);
        WriteFileBytes((dir / ("q" + std::to_string(n++))).string(), Bytes(s.begin(), s.end()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path top(argv[1]);
    for (const char* target : {"bitmap", "icon", "metafile", "jpegheader", "quality"})
        fs::create_directories(top / target);
    WriteBitmaps(top / "bitmap");
    WriteIcons(top / "icon");
    WriteMetafiles(top / "metafile");
    WriteJpeg(top / "jpegheader");
    WriteQualities(top / "quality");
    return 0;
}
