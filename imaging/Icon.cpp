// Placeholder until this picture kind's reader lands: refuses every file.
#include "imaging/Icon.h"

#include "runtime/Exception.h"

namespace ruvelt {

int TIcon::Width() const { return 0; }
int TIcon::Height() const { return 0; }
void TIcon::LoadFromStream(TStream&) { throw EInvalidGraphic(std::string(messages::InvalidIcon)); }
void TIcon::Draw(TCanvas&, const TRect&) {}

} // namespace ruvelt
