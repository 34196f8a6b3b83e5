#include "imaging/Convert.h"

#include "imaging/bitmap/Bitmap.h"
#include "imaging/jpeg/JpegEncoder.h"
#include "imaging/Quality.h"
#include "runtime/FileWrite.h"
#include "runtime/Stream.h"

#include <utility>

namespace ruvelt {

namespace {

// The source picture lives only as long as the encoding needs it, and its
// rows go back as the encoder takes them.
std::vector<std::uint8_t> Encode(TBitmap&& source, std::string_view qualityText, unsigned workers)
{
    const std::uint8_t quality = QualityByte(qualityText);
    return EncodeProgressiveJpeg(std::move(source), quality, workers);
}

} // namespace

std::vector<std::uint8_t> EncodeBitmapFile(const std::string& sourceFileName, std::string_view qualityText,
                                           unsigned workers)
{
    TBitmap source;
    source.LoadFromFile(sourceFileName);
    return Encode(std::move(source), qualityText, workers);
}

std::vector<std::uint8_t> EncodeBitmapStream(TStream& stream, std::string_view qualityText, unsigned workers)
{
    TBitmap source;
    source.LoadFromStream(stream);
    return Encode(std::move(source), qualityText, workers);
}

void ConvertBitmapFile(const std::string& sourceFileName, std::string_view qualityText,
                       const std::string& targetFileName)
{
    const std::vector<std::uint8_t> stream = EncodeBitmapFile(sourceFileName, qualityText);
    WriteWholeFile(targetFileName, stream);
}

} // namespace ruvelt
