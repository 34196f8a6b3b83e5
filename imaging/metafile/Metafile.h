#pragma once

#include "imaging/graphic/Graphic.h"

#include <memory>

namespace ruvelt {

// A Windows metafile with a placeable header, or an enhanced metafile; the
// content tells which, not the file name. Loading reads the whole file and
// checks that its records can be walked; drawing plays them into dest.
class TMetafile final : public TGraphic {
public:
    TMetafile();
    ~TMetafile() override;

    // The picture's size in pixels at 96 per inch: an enhanced metafile's
    // frame (its bounds when the frame is empty), a Windows metafile's
    // placeable bounds at its units per inch.
    int Width() const override;
    int Height() const override;
    void LoadFromStream(TStream& stream) override;
    void Draw(TCanvas& canvas, const TRect& dest) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace ruvelt
