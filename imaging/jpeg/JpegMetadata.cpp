/*
 * Copies JpegMetadata into a compression: the density goes straight into cinfo's JFIF fields, and
 * the profile goes through libjpeg's ICC writer.
 */
#include "imaging/jpeg/JpegMetadata.h"

#include <climits>

namespace ruvelt {

void SetJfifDensity(jpeg_compress_struct& cinfo, const JpegMetadata& metadata)
{
    cinfo.density_unit = metadata.densityUnit;
    cinfo.X_density = metadata.xDensity;
    cinfo.Y_density = metadata.yDensity;
}

void WriteIccProfile(jpeg_compress_struct& cinfo, const JpegMetadata& metadata)
{
    // An empty profile, or one too long for the unsigned length, writes no marker.
    if (metadata.iccProfile.empty() || metadata.iccProfile.size() > UINT_MAX)
        return;
    jpeg_write_icc_profile(&cinfo, metadata.iccProfile.data(), static_cast<unsigned>(metadata.iccProfile.size()));
}

} // namespace ruvelt
