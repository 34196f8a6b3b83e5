// The preview's side of the benchmarks, on the engine alone: the picture
// holder's load and the bitmap's Draw into a 113 x 113 canvas, as Image1
// does them.
//
//   preview-bench load FILE       load FILE and draw it once, then exit
//   preview-bench draw FILE...    load each FILE, draw it 201 times and print
//                                 "FILE first median max" in microseconds:
//                                 the first drawing after the load, and the
//                                 median and largest of all; wall time, and
//                                 the largest also in the thread's CPU time,
//                                 which a busy machine's preemptions leave out

#include "imaging/canvas/Canvas.h"
#include "imaging/picture/Picture.h"
#include "runtime/Exception.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <time.h>

using namespace ruvelt;

namespace {

constexpr int kSide = 113;
constexpr int kRounds = 201;

// Keeps what a window would show: the drawn pixels, copied into a surface
// of the control's size.
class SurfaceCanvas final : public TCanvas {
public:
    SurfaceCanvas() : surface_(std::size_t{kSide} * kSide * 4) {}

    void DrawImage(const TRectF&, const PixelImage& image) override
    {
        const std::size_t rowBytes = std::size_t(std::min(image.width, kSide)) * 4;
        for (int y = 0; y < std::min(image.height, kSide); ++y)
            std::memcpy(surface_.data() + std::size_t(y) * kSide * 4, image.Row(y), rowBytes);
    }
    void DrawPath(const CanvasPath&, const TPen*, const TBrush*, FillRule) override {}
    void DrawText(const CanvasText&) override {}

    unsigned Checksum() const
    {
        unsigned sum = 0;
        for (std::uint8_t byte : surface_)
            sum = sum * 31 + byte;
        return sum;
    }

private:
    std::vector<std::uint8_t> surface_;
};

double ThreadMicros()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

void DrawOnce(TPicture& picture, SurfaceCanvas& canvas)
{
    if (picture.Graphic())
        picture.Graphic()->Draw(canvas, TRect{0, 0, kSide, kSide});
}

int Load(const char* file)
{
    TPicture picture;
    picture.LoadFromFile(file);
    SurfaceCanvas canvas;
    DrawOnce(picture, canvas);
    // Printed so that the drawing cannot be left out.
    std::printf("%08x\n", canvas.Checksum());
    return 0;
}

int Draw(int count, char** files)
{
    for (int i = 0; i < count; ++i) {
        TPicture picture;
        picture.LoadFromFile(files[i]);
        SurfaceCanvas canvas;
        std::vector<double> wall, cpu;
        for (int round = 0; round < kRounds; ++round) {
            const double cpuStart = ThreadMicros();
            const auto start = std::chrono::steady_clock::now();
            DrawOnce(picture, canvas);
            wall.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            cpu.push_back(ThreadMicros() - cpuStart);
        }
        const double first = wall.front();
        std::sort(wall.begin(), wall.end());
        std::printf("%s %.0f %.0f %.0f %.0f\n", files[i], first, wall[wall.size() / 2], wall.back(),
                    *std::max_element(cpu.begin(), cpu.end()));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 3 && std::strcmp(argv[1], "load") == 0)
            return Load(argv[2]);
        if (argc >= 3 && std::strcmp(argv[1], "draw") == 0)
            return Draw(argc - 2, argv + 2);
    } catch (const Exception& e) {
        std::fprintf(stderr, "preview-bench: %s\n", e.Message().c_str());
        return 1;
    }
    std::fprintf(stderr, "usage: preview-bench load FILE | draw FILE...\n");
    return 2;
}
