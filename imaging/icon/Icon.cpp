/*
 * Holds an icon file's bytes and the entry chosen to show. A load swaps them in only once it has
 * succeeded. The entry's pixels are built at the fixed system size on the first draw. A failed
 * build is remembered, so later draws do nothing.
 */
#include "imaging/icon/Icon.h"

#include "imaging/icon/IconDirectory.h"
#include "imaging/icon/IconImage.h"
#include "runtime/Stream.h"

#include <optional>
#include <vector>

namespace ruvelt {

struct TIcon::State {
    std::vector<std::uint8_t> file;
    IconEntry entry;
    std::optional<PixelImage> image;
    bool failed = false; // building failed once; the picture then draws nothing
};

TIcon::TIcon() = default;
TIcon::~TIcon() = default;

int TIcon::Width() const { return state_ ? kSystemSize : 0; }
int TIcon::Height() const { return state_ ? kSystemSize : 0; }

// The new state is built aside and moved in last, so a throw from reading, the directory or the
// check leaves the previous picture.
void TIcon::LoadFromStream(TStream& stream)
{
    auto state = std::make_unique<State>();
    state->file = stream.ReadAll();
    const std::vector<IconEntry> entries = ReadIconDirectory(state->file);
    // ReadIconDirectory throws on zero entries, so the list is never empty and the picked index is
    // valid.
    state->entry = entries[PickIconEntry(entries, kSystemSize)];
    CheckShownEntry(state->file, state->entry);
    state_ = std::move(state);
}

void TIcon::Draw(TCanvas& canvas, const TRect& dest)
{
    if (!state_ || state_->failed)
        return;
    if (!state_->image) {
        try {
            state_->image = BuildIconImage(state_->file, state_->entry, kSystemSize);
        } catch (...) {
            state_->failed = true;
            throw;
        }
    }
    // Only dest's corner is used: the image always fills a kSystemSize square.
    const TRectF at{static_cast<double>(dest.left), static_cast<double>(dest.top),
                    static_cast<double>(dest.left + kSystemSize), static_cast<double>(dest.top + kSystemSize)};
    canvas.DrawImage(at, *state_->image);
}

} // namespace ruvelt
