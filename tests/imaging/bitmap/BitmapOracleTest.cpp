// Bitmap files written by other programs, read by our reader and compared
// pixel for pixel with what those programs decode: ImageMagick writes the
// Windows, OS/2 and run-length variants, djpeg its own BMP writer's.

#include "imaging/bitmap/Bitmap.h"

#include "tests/imaging/bitmap/BitmapTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace ruvelt;
using namespace ruvelt::test;

namespace {

// The oracles run as shell commands of the build host; a test under Wine
// has cmd.exe in their place and skips them.
#ifdef _WIN32
#define REQUIRE_HOST_SHELL() GTEST_SKIP() << "runs the build host's shell, which a Windows program does not have"
#else
// Expands to an empty statement, so the macro still takes its trailing semicolon where no skip is
// needed.
#define REQUIRE_HOST_SHELL() static_cast<void>(0)
#endif

bool HasProgram(const std::string& name)
{
    // command -v exits 0 only when the shell finds the name; all output is discarded, so only the
    // exit status decides.
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

void RunCommand(const std::string& command)
{
    // A failed ASSERT returns from this function alone; its caller goes on, with the failure
    // recorded.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A binary PPM (P6) or PGM (P5) with maxval 255, rows top first.
Picture ReadPnm(const std::string& fileName)
{
    const Bytes bytes = ReadFileBytes(fileName);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    // Consumes the single whitespace byte after maxval, so tellg then marks the first pixel byte.
    in.get();
    // Only one byte per sample is handled; a larger maxval would need two.
    EXPECT_TRUE((magic == "P6" || magic == "P5") && maxval == 255) << fileName;
    const int channels = magic == "P6" ? 3 : 1;
    std::size_t at = static_cast<std::size_t>(in.tellg());
    Picture rows(static_cast<std::size_t>(height));
    for (auto& row : rows)
        for (int x = 0; x < width; ++x, at += std::size_t(channels)) {
            // A short file ends the read early. The rows read so far are returned, later rows stay
            // empty, and the row-by-row comparison then reports the gap.
            if (at + std::size_t(channels) > bytes.size())
                return rows;
            // A P5 grey sample is copied into all three channels so it compares with an RGB pixel.
            row.push_back(channels == 3 ? Rgb{bytes[at], bytes[at + 1], bytes[at + 2]}
                                        : Rgb{bytes[at], bytes[at], bytes[at]});
        }
    return rows;
}

// A picture with many colours and some flat areas, so that palettes fill up
// and run-length coders find runs.
void WriteSource(const std::string& fileName, int width, int height)
{
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Blocks of 8 columns by 5 rows are flat when (x / 8 + y / 5) % 3 is 0. For example, x
            // 0..7 with y 0..4 gives 0 and takes the colour (200, 40, 90), while x 8, y 0 gives 1
            // and takes the gradient.
            const bool flat = (x / 8 + y / 5) % 3 == 0;
            ppm += char(flat ? 200 : (x * 7 + y * 3) & 255);
            ppm += char(flat ? 40 : (x * y) & 255);
            ppm += char(flat ? 90 : (255 - x * 5) & 255);
        }
    WriteFileBytes(fileName, Bytes(ppm.begin(), ppm.end()));
}

struct OracleCase {
    const char* name;
    const char* write;  // makes out.bmp in the folder
    const char* decode; // makes ref.pnm, the other program's reading
    int fileBitCount;
};

void CheckAgainstOracle(const TempDir& dir, const OracleCase& c)
{
    SCOPED_TRACE(c.name);
    // Both commands run inside the folder, so the relative names out.bmp and ref.pnm in each case
    // resolve there; the path is single-quoted.
    const std::string cd = "cd '" + dir.Path().string() + "' && ";
    RunCommand(cd + c.write);
    RunCommand(cd + c.decode);
    TBitmap bitmap;
    bitmap.LoadFromFile(dir.File("out.bmp"));
    // FileBitCount is the depth stored in the file, checked against the depth the writer was told
    // to use.
    EXPECT_EQ(bitmap.FileBitCount(), c.fileBitCount);
    const Picture expected = ReadPnm(dir.File("ref.pnm"));
    const Picture actual = PixelsOf(bitmap);
    // Comparing the row counts first keeps expected[y] in range in the loop below.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t y = 0; y < actual.size(); ++y)
        ASSERT_EQ(actual[y], expected[y]) << "row " << y;
}

} // namespace

TEST(BitmapOracle, ReadsWhatImageMagickWrites)
{
    REQUIRE_HOST_SHELL();
    if (!HasProgram("convert"))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    TempDir dir;
    // A width of 61 gives 24-bit rows of 183 bytes, not a multiple of 4, so the rows carry
    // padding; 37 rows give an odd height.
    WriteSource(dir.File("src.ppm"), 61, 37);
    const char* decode = "convert out.bmp -depth 8 ppm:ref.pnm";
    // In the last case, with alpha, the reference is the source itself, copied to ref.pnm, so the
    // colours read from the bitmap must equal the source's own.
    const OracleCase cases[] = {
        {"24-bit, 40-byte header", "convert src.ppm bmp3:out.bmp", decode, 24},
        {"24-bit, 124-byte header", "convert src.ppm bmp:out.bmp", decode, 24},
        {"24-bit, OS/2", "convert src.ppm bmp2:out.bmp", decode, 24},
        {"8-bit palette", "convert src.ppm -colors 200 bmp3:out.bmp", decode, 8},
        {"8-bit palette, OS/2", "convert src.ppm -colors 200 bmp2:out.bmp", decode, 8},
        {"4-bit palette", "convert src.ppm -colors 12 bmp3:out.bmp", decode, 4},
        {"1-bit", "convert src.ppm -monochrome bmp3:out.bmp", decode, 1},
        {"RLE8", "convert src.ppm -colors 200 -compress RLE bmp3:out.bmp", decode, 8},
        {"16-bit 5-6-5 bit fields", "convert src.ppm -define bmp:subtype=RGB565 bmp:out.bmp", decode, 16},
        {"16-bit 5-5-5 bit fields", "convert src.ppm -define bmp:subtype=RGB555 bmp:out.bmp", decode, 16},
        {"32-bit bit fields with alpha", "convert src.ppm -alpha on bmp:out.bmp", "cp src.ppm ref.pnm", 32},
    };
    for (const OracleCase& c : cases)
        CheckAgainstOracle(dir, c);
}

TEST(BitmapOracle, ReadsWhatDjpegWrites)
{
    REQUIRE_HOST_SHELL();
    if (!HasProgram("cjpeg") || !HasProgram("djpeg"))
        GTEST_SKIP() << "cjpeg and djpeg are not installed";
    TempDir dir;
    WriteSource(dir.File("src.ppm"), 61, 37);
    // The JPEG is made once and every case decodes that same file, so out.bmp and ref.pnm come
    // from the same lossy data.
    RunCommand("cjpeg -quality 90 -outfile '" + dir.File("src.jpg") + "' '" + dir.File("src.ppm") + "'");
    // Each reference decode repeats its bitmap's -colors or -grayscale flag, so both sides come
    // from the same reduced decode.
    const OracleCase cases[] = {
        {"24-bit", "djpeg -bmp -outfile out.bmp src.jpg", "djpeg -pnm -outfile ref.pnm src.jpg", 24},
        {"24-bit, OS/2", "djpeg -os2 -outfile out.bmp src.jpg", "djpeg -pnm -outfile ref.pnm src.jpg", 24},
        {"8-bit palette", "djpeg -bmp -colors 100 -outfile out.bmp src.jpg",
         "djpeg -pnm -colors 100 -outfile ref.pnm src.jpg", 8},
        {"8-bit palette, OS/2", "djpeg -os2 -colors 100 -outfile out.bmp src.jpg",
         "djpeg -pnm -colors 100 -outfile ref.pnm src.jpg", 8},
        {"8-bit grey", "djpeg -bmp -grayscale -outfile out.bmp src.jpg",
         "djpeg -pnm -grayscale -outfile ref.pnm src.jpg", 8},
    };
    for (const OracleCase& c : cases)
        CheckAgainstOracle(dir, c);
}
