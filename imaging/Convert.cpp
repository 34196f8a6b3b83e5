#include "imaging/Convert.h"

#include "imaging/bitmap/Bitmap.h"
#include "imaging/jpeg/JpegEncoder.h"
#include "imaging/Quality.h"
#include "runtime/FileWrite.h"
#include "runtime/Stream.h"

#include <utility>

namespace ruvelt {

namespace {

// A row counts as missing unless the file holds every byte of its pixels;
// the padding at its end does not count. Only the rows at the end of the
// file's pixel data can be short: at the top of a bottom-up picture, at
// the bottom of a top-down one.
BitmapShortfall ShortfallOf(const TBitmap& picture)
{
    const int height = picture.Height();
    if (height == 0)
        return {};
    const auto [first, last] = picture.SuppliedRows();
    int whole = last - first;
    const std::size_t rowBytes = (static_cast<std::size_t>(picture.Width()) * picture.BitCount() + 7) / 8;
    const int edge = picture.TopDown() ? last - 1 : first;
    if (whole > 0 && picture.SuppliedBytes(edge) < rowBytes)
        --whole;
    return {height, height - whole};
}

// The source picture lives only as long as the encoding needs it, and its
// rows go back as the encoder takes them.
EncodedBitmap Encode(TBitmap&& source, const EncodeSettings& settings)
{
    EncodedBitmap result;
    result.shortfall = ShortfallOf(source);
    if (settings.refuseIncomplete && result.shortfall.Incomplete()) {
        result.refused = true;
        return result;
    }
    result.stream = EncodeProgressiveJpeg(std::move(source), settings.qualityByte);
    return result;
}

} // namespace

EncodedBitmap EncodeBitmapFile(const std::string& sourceFileName, const EncodeSettings& settings)
{
    TBitmap source;
    source.LoadFromFile(sourceFileName);
    return Encode(std::move(source), settings);
}

EncodedBitmap EncodeBitmapStream(TStream& stream, const EncodeSettings& settings)
{
    TBitmap source;
    source.LoadFromStream(stream);
    return Encode(std::move(source), settings);
}

// The window reads the source before it looks at the quality text.
void ConvertBitmapFile(const std::string& sourceFileName, std::string_view qualityText,
                       const std::string& targetFileName)
{
    TBitmap source;
    source.LoadFromFile(sourceFileName);
    const std::uint8_t quality = QualityByte(qualityText);
    const std::vector<std::uint8_t> stream = EncodeProgressiveJpeg(std::move(source), quality);
    WriteWholeFile(targetFileName, stream);
}

} // namespace ruvelt
