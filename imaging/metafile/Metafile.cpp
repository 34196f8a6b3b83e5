/*
 * Reads a whole metafile into memory, works out its kind and layout, and from that layout derives
 * a pixel size at 96 per inch. Drawing passes the stored bytes and layout to the enhanced or the
 * Windows player. The new state replaces the old only once loading has finished, so a throw while
 * reading leaves the previous picture in place.
 */
#include "imaging/metafile/Metafile.h"

#include "imaging/metafile/EmfPlayer.h"
#include "imaging/metafile/MetafileFormat.h"
#include "imaging/metafile/WmfPlayer.h"
#include "runtime/Stream.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace ruvelt {

namespace {

constexpr double kScreenPixelsPerInch = 96;
constexpr double kHundredthsMmPerInch = 2540;

// A header's corners may lie anywhere in the 32-bit range, so extents are
// taken in double and sizes kept within int.
double Extent(int from, int to)
{
    // Subtracting in double cannot overflow: from INT_MIN to INT_MAX gives 4294967295, where int
    // arithmetic would wrap.
    return static_cast<double>(to) - static_cast<double>(from);
}

int ClampedSize(double size)
{
    // Callers pass non-negative sizes, so only the upper end needs capping; a span of 4294967295
    // becomes INT_MAX.
    return static_cast<int>(std::min(size, static_cast<double>(INT_MAX)));
}

int Pixels(double length, double unitsPerInch)
{
    // Rounds the absolute length at 96 pixels per inch, so a reversed rectangle still gives a
    // positive size. For example, a frame 2540 hundredths of a millimetre wide gives 2540 * 96 /
    // 2540 = 96 pixels, and Windows bounds 1440 units wide at 1440 units per inch also give 96.
    return ClampedSize(std::round(std::abs(length) * kScreenPixelsPerInch / unitsPerInch));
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
        state->width = Pixels(Extent(emf.frame.left, emf.frame.right), kHundredthsMmPerInch);
        state->height = Pixels(Extent(emf.frame.top, emf.frame.bottom), kHundredthsMmPerInch);
        // A frame that rounds to zero in either direction falls back to the bounds. These count
        // inclusive reference-device pixels, hence the + 1: bounds from 0 to 99 give 100.
        if (state->width == 0 || state->height == 0) {
            state->width = ClampedSize(std::abs(Extent(emf.bounds.left, emf.bounds.right)) + 1);
            state->height = ClampedSize(std::abs(Extent(emf.bounds.top, emf.bounds.bottom)) + 1);
        }
    } else {
        const WmfLayout& wmf = state->layout.wmf;
        // A missing or non-positive units-per-inch value reads the bounds as screen pixels, one
        // unit to one pixel.
        const double unitsPerInch = wmf.unitsPerInch > 0 ? wmf.unitsPerInch : kScreenPixelsPerInch;
        state->width = Pixels(Extent(wmf.bounds.left, wmf.bounds.right), unitsPerInch);
        state->height = Pixels(Extent(wmf.bounds.top, wmf.bounds.bottom), unitsPerInch);
    }
    state_ = std::move(state);
}

void TMetafile::Draw(TCanvas& canvas, const TRect& dest)
{
    // Nothing has been loaded yet, so nothing is drawn.
    if (!state_)
        return;
    if (state_->layout.kind == MetafileLayout::Kind::Enhanced)
        PlayEmf(canvas, state_->file, state_->layout.emf, dest);
    else
        PlayWmf(canvas, state_->file, state_->layout.wmf, dest);
}

} // namespace ruvelt
