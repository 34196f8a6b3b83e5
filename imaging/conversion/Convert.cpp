#include "imaging/conversion/Convert.h"

#include "imaging/bitmap/Bitmap.h"
#include "imaging/conversion/Quality.h"
#include "imaging/jpeg/JpegEncoder.h"
#include "imaging/jpeg/JpegMetadata.h"
#include "runtime/FileWrite.h"
#include "runtime/Stream.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace ruvelt {

namespace {

constexpr double kMetresPerInch = 0.0254;
constexpr long kMaxDensity = 65535; // the JFIF field's 16 bits

// A density in dots per inch that reads back as the same pixels per metre:
// 11811 (300 dpi), 2835 (72 dpi).
long WholeDotsPerInch(std::int32_t perMetre)
{
    const long perInch = std::lround(perMetre * kMetresPerInch);
    return std::lround(static_cast<double>(perInch) / kMetresPerInch) == perMetre ? perInch : 0;
}

void KeepDensity(const TBitmap& source, KeptMetadata& kept, JpegMetadata& jpeg)
{
    const std::int32_t x = source.PixelsPerMeterX(), y = source.PixelsPerMeterY();
    if (x <= 0 || y <= 0)
        return;
    long densityX = WholeDotsPerInch(x), densityY = WholeDotsPerInch(y);
    KeptMetadata::Unit unit = KeptMetadata::Unit::PerInch;
    if (densityX == 0 || densityY == 0 || densityX > kMaxDensity || densityY > kMaxDensity) {
        densityX = std::lround(x / 100.0);
        densityY = std::lround(y / 100.0);
        unit = KeptMetadata::Unit::PerCentimetre;
    }
    if (densityX < 1 || densityY < 1 || densityX > kMaxDensity || densityY > kMaxDensity)
        return;
    kept.unit = unit;
    kept.x = static_cast<int>(densityX);
    kept.y = static_cast<int>(densityY);
    jpeg.densityUnit = unit == KeptMetadata::Unit::PerInch ? JpegMetadata::PerInch : JpegMetadata::PerCentimetre;
    jpeg.xDensity = static_cast<std::uint16_t>(densityX);
    jpeg.yDensity = static_cast<std::uint16_t>(densityY);
}

// A linked profile is a name in the bitmap; a file of that name is never
// opened, since it is the writer's machine that it named.
void KeepProfile(const TBitmap& source, KeptMetadata& kept, JpegMetadata& jpeg)
{
    const DibProfile& profile = source.ColorProfile();
    switch (profile.kind) {
    case DibProfile::Kind::None:
        return;
    case DibProfile::Kind::Embedded:
        kept.profile = KeptMetadata::Profile::Embedded;
        jpeg.iccProfile = profile.data;
        return;
    case DibProfile::Kind::Linked:
        kept.profile = KeptMetadata::Profile::Linked;
        kept.linkedName = profile.linkedName;
        return;
    case DibProfile::Kind::Outside:
        kept.profile = KeptMetadata::Profile::Outside;
        return;
    }
}

// The source picture lives only as long as the encoding needs it, and its
// rows go back as the encoder takes them.
EncodedBitmap Encode(TBitmap&& source, const EncodeSettings& settings)
{
    EncodedBitmap result;
    result.shortfall = source.Shortfall();
    if (settings.refuseIncomplete && result.shortfall.Incomplete()) {
        result.refused = true;
        return result;
    }
    if (!settings.keepMetadata) {
        result.stream = EncodeProgressiveJpeg(std::move(source), settings.qualityByte, settings.workers);
        return result;
    }
    JpegMetadata metadata;
    KeepDensity(source, result.metadata, metadata);
    KeepProfile(source, result.metadata, metadata);
    result.stream = EncodeProgressiveJpeg(std::move(source), settings.qualityByte, settings.workers, &metadata);
    return result;
}

} // namespace

// A picture encoded on several threads reads its rows from the file as the
// threads need them, each its own, rather than reading the whole picture
// into memory on one thread first.
EncodedBitmap EncodeBitmapFile(const std::string& sourceFileName, const EncodeSettings& settings)
{
    TBitmap source;
    if (settings.workers > 1)
        source.LoadFromFileLeavingRows(sourceFileName);
    else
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
