// Placeholder until this picture kind's reader lands: refuses every file.
#include "imaging/Metafile.h"

#include "runtime/Exception.h"

namespace ruvelt {

int TMetafile::Width() const { return 0; }
int TMetafile::Height() const { return 0; }
void TMetafile::LoadFromStream(TStream&) { throw EInvalidGraphic(std::string(messages::InvalidMetafile)); }
void TMetafile::Draw(TCanvas&, const TRect&) {}

} // namespace ruvelt
