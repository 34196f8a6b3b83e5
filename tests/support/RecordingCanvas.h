#pragma once

// A canvas that records every call and paints the images it is given into a
// pixel buffer, so tests can check both what was asked and what shows.

#include "imaging/canvas/Canvas.h"
#include "tests/support/BmpWriter.h"

#include <optional>
#include <vector>

namespace ruvelt::test {

class RecordingCanvas final : public TCanvas {
public:
    struct ImageCall {
        TRectF dest;
        PixelImage image;
    };
    struct PathCall {
        CanvasPath path;
        std::optional<TPen> pen;
        std::optional<TBrush> brush;
        FillRule rule;
    };

    // A width x height buffer, every pixel background: the window's colour
    // showing through where nothing covers it.
    RecordingCanvas(int width = 113, int height = 113, Rgb background = {212, 208, 200});

    void DrawImage(const TRectF& dest, const PixelImage& image) override;
    void DrawPath(const CanvasPath& path, const TPen* pen, const TBrush* brush, FillRule rule) override;
    void DrawText(const CanvasText& text) override;

    std::vector<ImageCall> images;
    std::vector<PathCall> paths;
    std::vector<CanvasText> texts;
    std::size_t Calls() const { return images.size() + paths.size() + texts.size(); }

    // The buffer's pixel; images are painted by whole pixels, as the
    // canvas promises, and composited when they have alpha.
    Rgb At(int x, int y) const;
    Rgb background;

private:
    int width_, height_;
    std::vector<Rgb> pixels_;
};

// The points a path passes through, in order (a curve gives its end point).
std::vector<TPointF> EndPoints(const CanvasPath& path);

} // namespace ruvelt::test
