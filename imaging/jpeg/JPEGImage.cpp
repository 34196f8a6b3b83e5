/*
 * Keeps a JPEG file's bytes and header from loading, and decodes in Draw to the destination's
 * size. The result is cached until a draw asks for another size. A failed decode is remembered, so
 * later draws do nothing.
 */
#include "imaging/jpeg/JPEGImage.h"

#include "imaging/bitmap/Bitmap.h"
#include "imaging/jpeg/JpegDecoder.h"
#include "runtime/Stream.h"

#include <optional>
#include <vector>

namespace ruvelt {

struct TJPEGImage::State {
    std::vector<std::uint8_t> file;
    JpegHeader header;
    // The decoded picture, made for a rectangle of decodedWidth x decodedHeight.
    std::optional<TBitmap> bitmap;
    int decodedWidth = 0, decodedHeight = 0;
    bool failed = false;
};

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

int TJPEGImage::Width() const { return state_ ? state_->header.width : 0; }
int TJPEGImage::Height() const { return state_ ? state_->header.height : 0; }

void TJPEGImage::LoadFromStream(TStream& stream)
{
    auto state = std::make_unique<State>();
    state->file = stream.ReadAll();
    if (!state->file.empty())
        state->header = ReadJpegHeader(state->file);
    // The state is replaced only after the header has been read, so a load that throws keeps the
    // previous picture.
    state_ = std::move(state);
}

void TJPEGImage::Draw(TCanvas& canvas, const TRect& dest)
{
    if (Empty() || state_->failed || dest.Width() <= 0 || dest.Height() <= 0)
        return;
    State& s = *state_;
    if (!s.bitmap || s.decodedWidth != dest.Width() || s.decodedHeight != dest.Height()) {
        // The bitmap is dropped first, so a failed decode leaves no bitmap of the old size behind.
        s.bitmap.reset();
        try {
            const Bgr24Rows rows = DecodeJpeg(s.file, dest.Width(), dest.Height());
            TBitmap bitmap;
            bitmap.AssignBgrRows(rows.width, rows.height, rows.bgr);
            s.bitmap = std::move(bitmap);
        } catch (...) {
            s.failed = true;
            throw;
        }
        // The size is recorded only after success, so the cached size always matches the bitmap.
        s.decodedWidth = dest.Width();
        s.decodedHeight = dest.Height();
    }
    s.bitmap->Draw(canvas, dest);
}

} // namespace ruvelt
