// The preview through the window's own control: a TImage of 113 x 113 with
// Stretch, as Image1 is, on whatever platform QT_QPA_PLATFORM names
// (offscreen in bench/run). The control is painted into an image the way
// the window paints it.
//
//   image-bench FILE...   for each FILE: "FILE load_ms paint_ms": its
//                         picture holder's load, then the first paint;
//                         then "FILE paint_median_us paint_max_us" over
//                         201 more paints

#include "toolkit/application/Application.h"
#include "toolkit/controls/Image.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace ruvelt;

namespace {

using Clock = std::chrono::steady_clock;

double Millis(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    for (int i = 1; i < argc; ++i) {
        TImage image(nullptr);
        image.resize(113, 113);
        image.SetStretch(true);
        QImage surface(113, 113, QImage::Format_RGB32);

        const auto start = Clock::now();
        image.Picture().LoadFromFile(argv[i]);
        const auto loaded = Clock::now();
        image.render(&surface);
        const auto painted = Clock::now();
        std::printf("%s %.1f %.2f\n", argv[i], Millis(start, loaded), Millis(loaded, painted));

        std::vector<double> micros;
        for (int round = 0; round < 201; ++round) {
            const auto before = Clock::now();
            image.render(&surface);
            micros.push_back(Millis(before, Clock::now()) * 1000);
        }
        std::sort(micros.begin(), micros.end());
        std::printf("%s %.0f %.0f\n", argv[i], micros[micros.size() / 2], micros.back());
    }
    return 0;
}
