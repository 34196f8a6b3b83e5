#pragma once

#include "imaging/canvas/Canvas.h"
#include "imaging/metafile/MetafileFormat.h"

#include <cstdint>
#include <span>

namespace ruvelt {

// Plays an enhanced metafile's records into dest. The picture frame (the
// header's frame, in hundredths of a millimetre of the reference device) is
// mapped onto dest; without a usable frame or reference device, the bounds
// (reference device pixels) are. Unknown records are skipped; playback ends
// at a record whose content reaches past its size.
void PlayEmf(TCanvas& canvas, std::span<const std::uint8_t> file, const EmfLayout& layout, const TRect& dest);

} // namespace ruvelt
