#pragma once

#include "imaging/graphic/Graphic.h"

#include <memory>

namespace ruvelt {

// An icon file. Loading reads the whole file and checks its directory and
// every entry; the entry shown is picked then, as Windows picks one for a
// true-colour display at the system icon size, and its pixels are built
// when the picture is first drawn.
class TIcon final : public TGraphic {
public:
    // The system icon size: icons are drawn at this size, whatever their own.
    static constexpr int kSystemSize = 32;

    TIcon();
    ~TIcon() override;

    // kSystemSize once loaded, 0 before.
    int Width() const override;
    int Height() const override;
    void LoadFromStream(TStream& stream) override;
    // At kSystemSize x kSystemSize in dest's top-left corner, not stretched;
    // transparent pixels show what lies beneath.
    void Draw(TCanvas& canvas, const TRect& dest) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace ruvelt
