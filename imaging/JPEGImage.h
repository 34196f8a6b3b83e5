#pragma once

#include "imaging/Graphic.h"

namespace ruvelt {

class TJPEGImage final : public TGraphic {
public:
    int Width() const override;
    int Height() const override;
    void LoadFromStream(TStream& stream) override;
    void Draw(TCanvas& canvas, const TRect& dest) override;
};

} // namespace ruvelt
