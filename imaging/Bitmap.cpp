// Placeholder: the bitmap reader is being written.
#include "imaging/Bitmap.h"
#include "runtime/Exception.h"
namespace ruvelt {
struct TBitmap::State {};
TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;
TBitmap::TBitmap(TBitmap&&) noexcept = default;
TBitmap& TBitmap::operator=(TBitmap&&) noexcept = default;
int TBitmap::Width() const { return 0; }
int TBitmap::Height() const { return 0; }
// Every load throws EInvalidGraphic with the invalid-bitmap message, so no picture is ever held
// and Width and Height report 0.
void TBitmap::LoadFromStream(TStream&) { throw EInvalidGraphic(std::string(messages::InvalidBitmap)); }
void TBitmap::Draw(TCanvas&, const TRect&) {}
} // namespace ruvelt
