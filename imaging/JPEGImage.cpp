// Placeholder until this picture kind's reader lands: refuses every file.
#include "imaging/JPEGImage.h"

#include "runtime/Exception.h"

namespace ruvelt {

int TJPEGImage::Width() const { return 0; }
int TJPEGImage::Height() const { return 0; }
void TJPEGImage::LoadFromStream(TStream&) { throw EInvalidGraphic(std::string(messages::InvalidBitmap)); }
void TJPEGImage::Draw(TCanvas&, const TRect&) {}
void TJPEGImage::Register() {}

} // namespace ruvelt
