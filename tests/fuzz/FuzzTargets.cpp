#include "tests/fuzz/FuzzTargets.h"

#include "imaging/bitmap/Bitmap.h"
#include "imaging/conversion/Quality.h"
#include "imaging/icon/Icon.h"
#include "imaging/jpeg/JPEGImage.h"
#include "imaging/jpeg/JpegEncoder.h"
#include "imaging/metafile/Metafile.h"
#include "runtime/Exception.h"
#include "runtime/IntegerReading.h"
#include "runtime/Stream.h"
#include "tests/support/RecordingCanvas.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace ruvelt::fuzz {

namespace {

// Pictures up to this many pixels have every row read and are encoded, as
// Convert does; larger ones cost the fuzzer more time than they add paths.
constexpr long long kMaxReadPixels = 1 << 22;
constexpr long long kMaxEncodedPixels = 1 << 16;
constexpr int kLargestEncodedSide = 65500;

// Reads the input as a picture of one kind from memory and, if that
// succeeds, hands it to afterLoad and draws it twice as the preview does
// (the second draw takes what the first one built and kept).
template <class Picture, class AfterLoad>
void LoadAndDraw(std::span<const std::uint8_t> input, AfterLoad afterLoad)
{
    Picture picture;
    try {
        TMemoryStream stream(input);
        picture.LoadFromStream(stream);
    } catch (const Exception&) {
        return;
    }
    afterLoad(picture);
    try {
        test::RecordingCanvas canvas;
        picture.Draw(canvas, TRect{0, 0, 113, 113});
        picture.Draw(canvas, TRect{0, 0, 113, 113});
    } catch (const Exception&) {
    }
}

void Nothing(const TGraphic&) {}

} // namespace

void Bitmap(std::span<const std::uint8_t> input)
{
    LoadAndDraw<TBitmap>(input, [](const TBitmap& bitmap) {
        // Convert reads rows only once libjpeg has taken the picture's size.
        if (bitmap.Width() > kLargestEncodedSide || bitmap.Height() > kLargestEncodedSide)
            return;
        // Every row of a picture of sensible size, else the first and last.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(bitmap.Width()) * 3);
        const long long pixels = static_cast<long long>(bitmap.Width()) * bitmap.Height();
        if (pixels <= kMaxReadPixels) {
            for (int y = 0; y < bitmap.Height(); ++y)
                bitmap.ReadRowBGR(y, row.data());
        } else {
            bitmap.ReadRowBGR(0, row.data());
            bitmap.ReadRowBGR(bitmap.Height() - 1, row.data());
        }
        if (pixels > 0 && pixels <= kMaxEncodedPixels) {
            try {
                EncodeProgressiveJpeg(bitmap, 100);
            } catch (const Exception&) {
            }
        }
    });
}

void Icon(std::span<const std::uint8_t> input)
{
    LoadAndDraw<TIcon>(input, Nothing);
}

void Metafile(std::span<const std::uint8_t> input)
{
    LoadAndDraw<TMetafile>(input, Nothing);
}

void JpegHeader(std::span<const std::uint8_t> input)
{
    LoadAndDraw<TJPEGImage>(input, Nothing);
}

// The quality byte is the integer's low byte whenever the text reads as one;
// otherwise both fail alike, naming the text.
void Quality(std::span<const std::uint8_t> input)
{
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    try {
        const std::int32_t value = StrToInt(text);
        if (QualityByte(text) != static_cast<std::uint8_t>(static_cast<std::uint32_t>(value)))
            std::abort();
    } catch (const EConvertError& e) {
        if (e.Message() != "'" + std::string(text) + "' is not a valid integer value")
            std::abort();
        try {
            QualityByte(text);
            std::abort();
        } catch (const EConvertError&) {
        }
    }
}

} // namespace ruvelt::fuzz
