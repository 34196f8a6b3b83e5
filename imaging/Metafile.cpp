/*
 * Loads a Windows or enhanced metafile and replays it onto a canvas. Loading reads the whole
 * stream into memory, parses its layout and derives a pixel size at 96 pixels per inch. Drawing
 * hands the kept bytes and layout to the EMF or WMF player, chosen by the parsed kind. Until a
 * load succeeds, Width and Height are 0 and Draw does nothing.
 */
#include "imaging/Metafile.h"

#include "imaging/EmfPlayer.h"
#include "imaging/MetafileFormat.h"
#include "imaging/WmfPlayer.h"
#include "runtime/Stream.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace ruvelt {

namespace {

constexpr double kScreenPixelsPerInch = 96;
constexpr double kHundredthsMmPerInch = 2540;

// A length in units is scaled to 96 per inch and rounded, sign dropped: a
// 2540-hundredths-of-a-millimetre frame, one inch, gives 96 pixels.
int Pixels(double length, double unitsPerInch)
{
    return static_cast<int>(std::lround(std::abs(length) * kScreenPixelsPerInch / unitsPerInch));
}

} // namespace

struct TMetafile::State {
    std::vector<std::uint8_t> file;
    MetafileLayout layout;
    int width = 0, height = 0;
};

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

int TMetafile::Width() const { return state_ ? state_->width : 0; }
int TMetafile::Height() const { return state_ ? state_->height : 0; }

void TMetafile::LoadFromStream(TStream& stream)
{
    auto state = std::make_unique<State>();
    state->file = stream.ReadAll();
    state->layout = ReadMetafileLayout(state->file);
    if (state->layout.kind == MetafileLayout::Kind::Enhanced) {
        const EmfLayout& emf = state->layout.emf;
        state->width = Pixels(emf.frame.Width(), kHundredthsMmPerInch);
        state->height = Pixels(emf.frame.Height(), kHundredthsMmPerInch);
        // A frame that rounds to nothing falls back to the bounds, counted inclusively: bounds 0
        // to 99 give 100.
        if (state->width == 0 || state->height == 0) {
            state->width = std::abs(emf.bounds.Width()) + 1;
            state->height = std::abs(emf.bounds.Height()) + 1;
        }
    } else {
        const WmfLayout& wmf = state->layout.wmf;
        // With no usable units-per-inch, the bounds are taken as screen pixels, one unit to one
        // pixel.
        const double unitsPerInch = wmf.unitsPerInch > 0 ? wmf.unitsPerInch : kScreenPixelsPerInch;
        state->width = Pixels(wmf.bounds.Width(), unitsPerInch);
        state->height = Pixels(wmf.bounds.Height(), unitsPerInch);
    }
    // The state is swapped in only after parsing succeeds, so a failing load keeps the previous
    // picture.
    state_ = std::move(state);
}

void TMetafile::Draw(TCanvas& canvas, const TRect& dest)
{
    if (!state_)
        return;
    if (state_->layout.kind == MetafileLayout::Kind::Enhanced)
        PlayEmf(canvas, state_->file, state_->layout.emf, dest);
    else
        PlayWmf(canvas, state_->file, state_->layout.wmf, dest);
}

} // namespace ruvelt
