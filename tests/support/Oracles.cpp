#include "tests/support/Oracles.h"

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <sstream>
#include <stdexcept>

namespace ruvelt::test {

namespace {

std::string Found(std::string path)
{
    return path.ends_with("NOTFOUND") ? std::string() : path;
}

std::string Need(const std::string& program, const char* name)
{
    if (program.empty())
        throw std::runtime_error(std::string(name) + " was not found when the build was configured");
    return program;
}

} // namespace

std::string CjpegProgram()
{
    return Found(RUVELT_CJPEG);
}

std::string DjpegProgram()
{
    return Found(RUVELT_DJPEG);
}

Bytes Bmp24ForCjpeg(int width, int height, const std::function<Rgb(int, int)>& pixel)
{
    Bytes bitmap = Bmp24(width, height, pixel);
    // The horizontal and vertical resolution of the 40-byte info header.
    for (std::size_t i = 14 + 24; i < 14 + 32; ++i)
        bitmap.at(i) = 0;
    return bitmap;
}

// The files go through standard input and output, so that the programs of
// the build host serve a test running under an emulator, whose file names
// they could not read.
Bytes CjpegProgressive(const Bytes& bitmap, int quality)
{
    TempDir dir;
    const ProgramResult run = RunProgram(
        {Need(CjpegProgram(), "cjpeg"), "-baseline", "-progressive", "-quality", std::to_string(quality)},
        dir.Write("in.bmp", bitmap));
    // Under Wine a host program's exit code is unknown: no JPEG stream is
    // its failure as well.
    if (run.exitCode != 0 || !run.out.starts_with("\xFF\xD8"))
        throw std::runtime_error("cjpeg failed: " + run.err);
    return Bytes(run.out.begin(), run.out.end());
}

DecodedPicture DecodeWithDjpeg(const Bytes& jpeg)
{
    TempDir dir;
    const ProgramResult run = RunProgram({Need(DjpegProgram(), "djpeg"), "-ppm"}, dir.Write("in.jpg", jpeg));
    if (run.exitCode != 0)
        throw std::runtime_error("djpeg failed: " + run.err);
    const Bytes ppm(run.out.begin(), run.out.end());

    // djpeg writes "P6\nWIDTH HEIGHT\n255\n" and then the samples.
    std::istringstream header(std::string(ppm.begin(), ppm.begin() + std::min<std::size_t>(ppm.size(), 64)));
    std::string magic;
    int maxValue = 0;
    DecodedPicture picture;
    header >> magic >> picture.width >> picture.height >> maxValue;
    if (magic != "P6" || maxValue != 255)
        throw std::runtime_error("djpeg wrote no 8-bit colour PPM");
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    if (ppm.size() != start + 3 * count)
        throw std::runtime_error("djpeg's PPM has the wrong size");
    for (std::size_t i = 0; i < count; ++i)
        picture.pixels.push_back({ppm[start + 3 * i], ppm[start + 3 * i + 1], ppm[start + 3 * i + 2]});
    return picture;
}

} // namespace ruvelt::test
