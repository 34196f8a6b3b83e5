#pragma once

#include "imaging/canvas/Canvas.h"

class QPainter;

namespace ruvelt {

// The pictures' canvas over a QPainter: device pixels, no smoothing.
class TQtCanvas final : public TCanvas {
public:
    explicit TQtCanvas(QPainter& painter) : painter_(painter) {}

    void DrawImage(const TRectF& dest, const TPixelImage& image) override;
    void DrawPath(const TPath& path, const TPen* pen, const TBrush* brush, TFillRule rule) override;
    void DrawText(const TTextOut& text) override;

private:
    QPainter& painter_;
};

} // namespace ruvelt
