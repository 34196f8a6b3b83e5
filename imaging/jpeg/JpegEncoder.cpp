#include "imaging/jpeg/JpegEncoder.h"

#include "imaging/bitmap/Bitmap.h"
#include "imaging/jpeg/JpegBitmapRows.h"
#include "imaging/jpeg/JpegBlockArrays.h"
#include "imaging/jpeg/JpegDestination.h"
#include "imaging/jpeg/JpegErrors.h"
#include "imaging/jpeg/JpegMetadata.h"
#include "runtime/Exception.h"
#include "runtime/System.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace ruvelt {

namespace {

// libjpeg's buffers for one encoding may take at most half of the machine's
// memory. In progressive mode they hold the coefficients of the whole
// picture, about three bytes a pixel, and a short file can claim a huge
// picture: past this bound libjpeg refuses it at the start instead of
// filling memory the machine does not have, which on a system that
// overcommits ends the process without a word.
long LibjpegMemoryBound()
{
    const std::uint64_t half = system::InstalledMemory() / 2;
    if (half == 0)
        return 0; // unknown: no bound
    return half < static_cast<std::uint64_t>(LONG_MAX) ? static_cast<long>(half) : LONG_MAX;
}

// libjpeg's state of one encoding, destroyed on every path.
struct Compression {
    JpegErrorManager errors;
    JpegMemoryDestination destination;
    JpegBlockArrays coefficients; // released after libjpeg's state
    jpeg_compress_struct cinfo{};

    Compression()
    {
        cinfo.err = InstallErrorManager(errors);
        // Without a backing store, a picture whose buffers exceed the bound
        // is libjpeg running out of memory.
        errors.boundIsOutOfMemory = true;
    }
    ~Compression() { jpeg_destroy_compress(&cinfo); }
    Compression(const Compression&) = delete;
    Compression& operator=(const Compression&) = delete;
};

struct Job {
    Compression& compression;
    int width;
    int height;
    std::uint8_t quality;
    JpegRowSource& rows;
    const JpegMetadata* metadata;
};

// The guarded steps below run under RunGuarded: libjpeg's error exit may
// jump out of them, so they hold nothing that needs destroying.

void Start(Job& job)
{
    jpeg_compress_struct& cinfo = job.compression.cinfo;
    jpeg_create_compress(&cinfo);
    cinfo.mem->max_memory_to_use = LibjpegMemoryBound();
    job.compression.coefficients.Install(cinfo);
    InstallDestination(cinfo, job.compression.destination);
    cinfo.image_width = static_cast<JDIMENSION>(job.width);
    cinfo.image_height = static_cast<JDIMENSION>(job.height);
    cinfo.input_components = 3;
    // libjpeg-turbo reads blue-green-red rows itself, so a 24-bit store is
    // handed over without a reordering copy; the colour conversion is the
    // same arithmetic either way.
    cinfo.in_color_space = job.rows.SampleOrder() == JpegRowSource::Order::BlueGreenRed ? JCS_EXT_BGR : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, job.quality, TRUE);
    jpeg_simple_progression(&cinfo);
    if (job.metadata)
        SetJfifDensity(cinfo, *job.metadata);
    jpeg_start_compress(&cinfo, TRUE);
    if (job.metadata)
        WriteIccProfile(cinfo, *job.metadata);
}

void WriteRowsAndFinish(Job& job)
{
    jpeg_compress_struct& cinfo = job.compression.cinfo;
    // One row group of 4:2:0 a call; libjpeg has taken them all when it returns.
    constexpr int RowsPerCall = 16;
    const std::uint8_t* rows[RowsPerCall];
    while (cinfo.next_scanline < cinfo.image_height) {
        const auto y = static_cast<int>(cinfo.next_scanline);
        const int wanted = std::min(RowsPerCall, static_cast<int>(cinfo.image_height) - y);
        const int given = job.rows.Rows(y, wanted, rows);
        // libjpeg only reads its input rows; its interface just lacks the const.
        jpeg_write_scanlines(&cinfo, const_cast<JSAMPARRAY>(rows), static_cast<JDIMENSION>(given));
        job.rows.Taken(static_cast<int>(cinfo.next_scanline));
    }
    jpeg_finish_compress(&cinfo);
}

} // namespace

std::vector<std::uint8_t> EncodeProgressiveJpeg(int width, int height, std::uint8_t qualityByte,
                                                JpegRowSource& rows, const JpegMetadata* metadata)
{
    Compression compression;
    Job job{compression, width, height, qualityByte, rows, metadata};
    RunGuarded(compression.errors, [&job] { Start(job); });
    RunGuarded(compression.errors, [&job] { WriteRowsAndFinish(job); });
    return std::move(compression.destination.data);
}

namespace {

std::vector<std::uint8_t> EncodeBitmap(const TBitmap& picture, std::uint8_t qualityByte, TBitmap* release,
                                       const JpegMetadata* metadata)
{
    if (picture.IsBGR24()) {
        JpegStoredRows rows(picture, release);
        return EncodeProgressiveJpeg(picture.Width(), picture.Height(), qualityByte, rows, metadata);
    }
    JpegConvertedRows rows(picture, release);
    return EncodeProgressiveJpeg(picture.Width(), picture.Height(), qualityByte, rows, metadata);
}

} // namespace

int JpegRowSource::Rows(int y, int, const std::uint8_t** rows)
{
    rows[0] = Row(y);
    return 1;
}

std::vector<std::uint8_t> EncodeProgressiveJpeg(const TBitmap& picture, std::uint8_t qualityByte)
{
    return EncodeBitmap(picture, qualityByte, nullptr, nullptr);
}

std::vector<std::uint8_t> EncodeProgressiveJpeg(TBitmap&& picture, std::uint8_t qualityByte,
                                                const JpegMetadata* metadata)
{
    return EncodeBitmap(picture, qualityByte, &picture, metadata);
}

} // namespace ruvelt
