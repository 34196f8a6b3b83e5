#pragma once

#include "imaging/graphic/Graphic.h"

#include <memory>

namespace ruvelt {

// A JPEG file. Loading reads the whole file and its header; the picture is
// decoded when it is first drawn, into a bitmap that is then drawn as a
// loaded bitmap is. An empty file is an empty picture.
class TJPEGImage final : public TGraphic {
public:
    TJPEGImage();
    ~TJPEGImage() override;

    int Width() const override;
    int Height() const override;
    // Fails with EJPEG "JPEG error #N" when libjpeg rejects the header.
    void LoadFromStream(TStream& stream) override;
    // A decoding failure is thrown from the first Draw only; the picture then
    // draws nothing, so a repaint does not raise it again.
    void Draw(TCanvas& canvas, const TRect& dest) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace ruvelt
