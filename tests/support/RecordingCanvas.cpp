/*
 * A test canvas that appends each call to the public images, paths and texts vectors and paints
 * only images into a buffer filled with background. DrawImage maps each covered buffer pixel back
 * to one source pixel by its centre, so there is no smoothing. The image is copied when opaque and
 * blended when it has alpha. At reads the buffer back, and EndPoints reduces a recorded path to
 * its on-curve points.
 */
#include "tests/support/RecordingCanvas.h"

#include <algorithm>
#include <cmath>

namespace ruvelt::test {

RecordingCanvas::RecordingCanvas(int width, int height, Rgb background_)
    : background(background_), width_(width), height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background_)
{
}

void RecordingCanvas::DrawImage(const TRectF& dest, const PixelImage& image)
{
    // Recorded even when nothing is painted.
    images.push_back({dest, image});
    const double w = dest.right - dest.left, h = dest.bottom - dest.top;
    if (w <= 0 || h <= 0 || image.width <= 0 || image.height <= 0)
        return;
    // A pixel is covered when its centre x + 0.5 lies in [left, right): left 1.5 starts at pixel
    // 1, left 1.6 at pixel 2.
    const int x0 = std::max(0, static_cast<int>(std::ceil(dest.left - 0.5)));
    const int x1 = std::min(width_, static_cast<int>(std::ceil(dest.right - 0.5)));
    const int y0 = std::max(0, static_cast<int>(std::ceil(dest.top - 0.5)));
    const int y1 = std::min(height_, static_cast<int>(std::ceil(dest.bottom - 0.5)));
    for (int y = y0; y < y1; ++y) {
        // Source row from the pixel centre: top 0, h 10, image height 5 and y = 3 give 3.5 * 5 /
        // 10 = 1.75, row 1.
        const int sy = std::clamp(static_cast<int>((y + 0.5 - dest.top) * image.height / h), 0, image.height - 1);
        for (int x = x0; x < x1; ++x) {
            const int sx = std::clamp(static_cast<int>((x + 0.5 - dest.left) * image.width / w), 0, image.width - 1);
            // Four bytes per source pixel, read as blue, green, red, alpha.
            const std::uint8_t* p = image.Row(sy) + 4 * sx;
            Rgb& out = pixels_[static_cast<std::size_t>(y) * width_ + x];
            if (!image.hasAlpha) {
                out = {p[2], p[1], p[0]};
                continue;
            }
            auto over = [a = p[3]](std::uint8_t src, std::uint8_t dst) {
                // Rounded source-over: src 255 over dst 0 at alpha 128 gives (32640 + 127) / 255 =
                // 128.
                return static_cast<std::uint8_t>((src * a + dst * (255 - a) + 127) / 255);
            };
            out = {over(p[2], out.r), over(p[1], out.g), over(p[0], out.b)};
        }
    }
}

void RecordingCanvas::DrawPath(const CanvasPath& path, const TPen* pen, const TBrush* brush, FillRule rule)
{
    paths.push_back({path, pen ? std::optional<TPen>(*pen) : std::nullopt,
                     brush ? std::optional<TBrush>(*brush) : std::nullopt, rule});
}

void RecordingCanvas::DrawText(const CanvasText& text)
{
    texts.push_back(text);
}

Rgb RecordingCanvas::At(int x, int y) const
{
    return pixels_.at(static_cast<std::size_t>(y) * width_ + x);
}

std::vector<TPointF> EndPoints(const CanvasPath& path)
{
    std::vector<TPointF> points;
    for (const CanvasPath::Element& e : path.elements) {
        // A curve's third point is its end; other operations add no point.
        if (e.op == CanvasPath::Op::MoveTo || e.op == CanvasPath::Op::LineTo)
            points.push_back(e.points[0]);
        else if (e.op == CanvasPath::Op::CubicTo)
            points.push_back(e.points[2]);
    }
    return points;
}

} // namespace ruvelt::test
