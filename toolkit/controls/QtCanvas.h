#pragma once

#include "imaging/canvas/Canvas.h"

class QPainter;

namespace ruvelt {

// The pictures' canvas over a QPainter: device pixels, no smoothing.
class QtCanvas final : public TCanvas {
public:
    explicit QtCanvas(QPainter& painter) : painter_(painter) {}

    void DrawImage(const TRectF& dest, const PixelImage& image) override;
    void DrawPath(const CanvasPath& path, const TPen* pen, const TBrush* brush, FillRule rule) override;
    void DrawText(const CanvasText& text) override;

private:
    QPainter& painter_;
};

} // namespace ruvelt
