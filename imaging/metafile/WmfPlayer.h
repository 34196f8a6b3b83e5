#pragma once

#include "imaging/canvas/Canvas.h"
#include "imaging/metafile/MetafileFormat.h"

#include <cstdint>
#include <span>

namespace ruvelt {

// Plays a Windows metafile's records into dest. The metafile's window, at
// first the placeable header's bounds and then what its own window records
// set, is mapped onto dest; the viewport belongs to the player, so the
// metafile's viewport records are passed over, and every map mode but the
// isotropic one is played as anisotropic. Unknown records are skipped;
// playback ends at a record whose content reaches past its size.
void PlayWmf(TCanvas& canvas, std::span<const std::uint8_t> file, const WmfLayout& layout, const TRect& dest);

} // namespace ruvelt
