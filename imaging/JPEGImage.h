#pragma once

#include "imaging/Graphic.h"

namespace ruvelt {

class TJPEGImage final : public TGraphic {
public:
    // Adds the rows "jpeg" and "jpg" to the table of picture kinds; called
    // once at start-up.
    static void Register();

    int Width() const override;
    int Height() const override;
    void LoadFromStream(TStream& stream) override;
    void Draw(TCanvas& canvas, const TRect& dest) override;
};

} // namespace ruvelt
