#include "imaging/jpeg/JpegEncoder.h"

#include "imaging/bitmap/Bitmap.h"
#include "imaging/jpeg/JpegBitmapRows.h"
#include "imaging/jpeg/JpegBlockArrays.h"
#include "imaging/jpeg/JpegDestination.h"
#include "imaging/jpeg/JpegErrors.h"
#include "imaging/jpeg/JpegMetadata.h"
#include "imaging/jpeg/JpegScans.h"
#include "imaging/jpeg/JpegStripes.h"
#include "runtime/Exception.h"
#include "runtime/system/Memory.h"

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
    const JpegFrame& frame;
    JpegRowSource& rows;
    // When set, the compression is there for the pass from pixels to
    // coefficients: the whole script is kept here, for the scans to be
    // encoded on their own (JpegScans.h), and the compression is given its
    // first scan only, which needs no more than that pass.
    JpegScript* script;
};

// The guarded steps below run under RunGuarded: libjpeg's error exit may
// jump out of them, so they hold nothing that needs destroying.

void Start(Job& job)
{
    jpeg_compress_struct& cinfo = job.compression.cinfo;
    jpeg_create_compress(&cinfo);
    job.compression.coefficients.Install(cinfo);
    InstallDestination(cinfo, job.compression.destination);
    SetUpFrame(cinfo, job.frame);
    if (job.script) {
        job.script->assign(cinfo.scan_info, cinfo.scan_info + cinfo.num_scans);
        cinfo.num_scans = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    if (job.frame.metadata)
        WriteIccProfile(cinfo, *job.frame.metadata);
}

void WriteRows(Job& job)
{
    WriteScanlines(job.compression.cinfo, job.rows, 0);
}

void Finish(Job& job)
{
    jpeg_finish_compress(&job.compression.cinfo);
}

JpegFrame FrameOf(int width, int height, std::uint8_t qualityByte, const JpegRowSource& rows,
                  const JpegMetadata* metadata)
{
    // libjpeg-turbo reads blue-green-red rows itself, so a 24-bit store is
    // handed over without a reordering copy; the colour conversion is the
    // same arithmetic either way.
    const J_COLOR_SPACE input = rows.SampleOrder() == JpegRowSource::Order::BlueGreenRed ? JCS_EXT_BGR : JCS_RGB;
    return JpegFrame{width, height, qualityByte, input, LibjpegMemoryBound(), metadata};
}

std::vector<std::uint8_t> EncodeOnOneThread(const JpegFrame& frame, JpegRowSource& rows)
{
    Compression compression;
    Job job{compression, frame, rows, nullptr};
    RunGuarded(compression.errors, [&job] { Start(job); });
    RunGuarded(compression.errors, [&job] {
        WriteRows(job);
        Finish(job);
    });
    return std::move(compression.destination.data);
}

// The pass from pixels to coefficients in stripes side by side, then every
// scan by a compression of its own, side by side. The coefficients go
// before the scans' streams are joined.
std::vector<std::uint8_t> EncodeScansSideBySide(const JpegFrame& frame, JpegRowSource& rows, unsigned workers)
{
    std::vector<std::vector<std::uint8_t>> streams;
    {
        Compression compression;
        JpegScript script;
        Job job{compression, frame, rows, &script};
        RunGuarded(compression.errors, [&job] { Start(job); });
        if (!FillCoefficientsInStripes(compression.coefficients, frame, rows, workers))
            RunGuarded(compression.errors, [&job] { WriteRows(job); });
        streams.resize(script.size());
        RunSideBySide(LongestScansFirst(compression.cinfo, script), workers, [&](std::size_t scan) {
            streams[scan] = EncodeOneScan(frame, script, scan, compression.coefficients);
        });
    }
    return JoinScans(streams);
}

} // namespace

std::vector<std::uint8_t> EncodeProgressiveJpeg(int width, int height, std::uint8_t qualityByte,
                                                JpegRowSource& rows, unsigned workers,
                                                const JpegMetadata* metadata)
{
    const JpegFrame frame = FrameOf(width, height, qualityByte, rows, metadata);
    if (workers <= 1)
        return EncodeOnOneThread(frame, rows);
    return EncodeScansSideBySide(frame, rows, workers);
}

namespace {

std::vector<std::uint8_t> EncodeBitmap(const TBitmap& picture, std::uint8_t qualityByte, TBitmap* release,
                                       unsigned workers, const JpegMetadata* metadata)
{
    if (picture.RowsInFile()) {
        JpegFileRows rows(picture);
        return EncodeProgressiveJpeg(picture.Width(), picture.Height(), qualityByte, rows, workers, metadata);
    }
    if (picture.IsBGR24()) {
        JpegStoredRows rows(picture, release);
        return EncodeProgressiveJpeg(picture.Width(), picture.Height(), qualityByte, rows, workers, metadata);
    }
    JpegConvertedRows rows(picture, release);
    return EncodeProgressiveJpeg(picture.Width(), picture.Height(), qualityByte, rows, workers, metadata);
}

} // namespace

int JpegRowSource::Rows(int y, int, const std::uint8_t** rows)
{
    rows[0] = Row(y);
    return 1;
}

std::vector<std::uint8_t> EncodeProgressiveJpeg(const TBitmap& picture, std::uint8_t qualityByte, unsigned workers)
{
    return EncodeBitmap(picture, qualityByte, nullptr, workers, nullptr);
}

std::vector<std::uint8_t> EncodeProgressiveJpeg(TBitmap&& picture, std::uint8_t qualityByte, unsigned workers,
                                                const JpegMetadata* metadata)
{
    return EncodeBitmap(picture, qualityByte, &picture, workers, metadata);
}

} // namespace ruvelt
