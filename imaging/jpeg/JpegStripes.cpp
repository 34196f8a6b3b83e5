#include "imaging/jpeg/JpegStripes.h"

#include "imaging/jpeg/JpegBlockArrays.h"
#include "imaging/jpeg/JpegDestination.h"
#include "imaging/jpeg/JpegEncoder.h"
#include "imaging/jpeg/JpegErrors.h"
#include "imaging/jpeg/JpegScans.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace ruvelt {

namespace {

// Rows of pixels in one row of MCUs, at 4:2:0.
constexpr int kMcuRows = 16;
// Rows of MCUs in one stripe: enough that starting a compression is little
// beside the stripe's work (under 1 % of it at 3840 pixels across), few
// enough that the rows held back from going back (Taken) stay a small part
// of the picture.
constexpr int kStripeMcuRows = 2;

// libjpeg's state of one stripe's compression, destroyed on every path.
struct StripeCompression {
    JpegErrorManager errors;
    JpegNullDestination destination;
    JpegBlockArrays coefficients; // released after libjpeg's state
    jpeg_compress_struct cinfo{};

    StripeCompression()
    {
        cinfo.err = InstallErrorManager(errors);
        errors.boundIsOutOfMemory = true;
    }
    ~StripeCompression() { jpeg_destroy_compress(&cinfo); }
    StripeCompression(const StripeCompression&) = delete;
    StripeCompression& operator=(const StripeCompression&) = delete;
};

struct StripeJob {
    StripeCompression& compression;
    JpegBlockArrays& whole;
    JpegFrame frame; // the stripe's height
    int firstRow;
    JpegRowSource& rows;
};

// libjpeg-guarded. The compression's one scan is the script's first, which
// needs no more than the pass itself; it is never written.
void WriteStripe(StripeJob& job)
{
    jpeg_compress_struct& cinfo = job.compression.cinfo;
    jpeg_create_compress(&cinfo);
    job.compression.coefficients.InstallStripe(cinfo, job.whole, static_cast<JDIMENSION>(job.firstRow / kMcuRows));
    InstallNullDestination(cinfo, job.compression.destination);
    SetUpFrame(cinfo, job.frame);
    cinfo.num_scans = 1;
    jpeg_start_compress(&cinfo, TRUE);
    WriteScanlines(cinfo, job.rows, job.firstRow);
}

// Which stripes are done, and the rows above the first one that is not,
// which go back to the source. Rows go back from the top only, so a stripe
// done far below one still in hand would hold its rows and its coefficients
// at once: a stripe starts only within a window of stripes from the first
// one not done, which bounds what is held back to the window's rows.
class TakenRows {
public:
    TakenRows(JpegRowSource& rows, std::size_t stripes, std::size_t window, int height)
        : rows_(rows), done_(stripes), window_(window), height_(height)
    {
    }

    void WaitForRoom(std::size_t stripe)
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return stripe < taken_ + window_ || failed_; });
    }

    void Done(std::size_t stripe)
    {
        std::lock_guard lock(mutex_);
        done_[stripe] = true;
        const std::size_t before = taken_;
        while (taken_ < done_.size() && done_[taken_])
            ++taken_;
        if (taken_ > before) {
            rows_.Taken(std::min(height_, static_cast<int>(taken_) * kStripeMcuRows * kMcuRows));
            room_.notify_all();
        }
    }

    // A stripe failed: the first not done stays so, and no one waits for it.
    void Failed()
    {
        std::lock_guard lock(mutex_);
        failed_ = true;
        room_.notify_all();
    }

private:
    JpegRowSource& rows_;
    std::mutex mutex_;
    std::condition_variable room_;
    std::vector<bool> done_;
    std::size_t taken_ = 0;
    std::size_t window_;
    bool failed_ = false;
    int height_;
};

void WriteStripeOf(TakenRows& taken, JpegBlockArrays& coefficients, const JpegFrame& frame, JpegRowSource& rows,
                   std::size_t stripe)
{
    constexpr int kStripeRows = kStripeMcuRows * kMcuRows;
    taken.WaitForRoom(stripe);
    const int firstRow = static_cast<int>(stripe) * kStripeRows;
    JpegFrame part = frame;
    part.height = std::min(kStripeRows, frame.height - firstRow);
    const std::unique_ptr<JpegRowSource> own = rows.ForAnotherThread();
    StripeCompression compression;
    StripeJob job{compression, coefficients, part, firstRow, *own};
    RunGuarded(compression.errors, [&job] { WriteStripe(job); });
    taken.Done(stripe);
}

} // namespace

bool FillCoefficientsInStripes(JpegBlockArrays& coefficients, const JpegFrame& frame, JpegRowSource& rows,
                               unsigned workers)
{
    if (!rows.ForAnotherThread())
        return false;
    constexpr int kStripeRows = kStripeMcuRows * kMcuRows;
    const auto stripes = static_cast<std::size_t>((frame.height + kStripeRows - 1) / kStripeRows);
    std::vector<std::size_t> order(stripes);
    for (std::size_t i = 0; i < stripes; ++i)
        order[i] = i;
    // Each worker one stripe in hand, and two done ahead of the first: a
    // third of a megabyte each at 3840 pixels across.
    TakenRows taken(rows, stripes, std::size_t{workers} + 2, frame.height);
    RunSideBySide(order, workers, [&](std::size_t stripe) {
        try {
            WriteStripeOf(taken, coefficients, frame, rows, stripe);
        } catch (...) {
            taken.Failed();
            throw;
        }
    });
    return true;
}

void WriteScanlines(jpeg_compress_struct& cinfo, JpegRowSource& rows, int firstRow)
{
    // One row group of 4:2:0 a call; libjpeg has taken them all when it returns.
    constexpr int kRowsPerCall = kMcuRows;
    const std::uint8_t* given[kRowsPerCall];
    while (cinfo.next_scanline < cinfo.image_height) {
        const auto y = static_cast<int>(cinfo.next_scanline);
        const int wanted = std::min(kRowsPerCall, static_cast<int>(cinfo.image_height) - y);
        const int count = rows.Rows(firstRow + y, wanted, given);
        // libjpeg only reads its input rows; its interface just lacks the const.
        jpeg_write_scanlines(&cinfo, const_cast<JSAMPARRAY>(given), static_cast<JDIMENSION>(count));
        rows.Taken(firstRow + static_cast<int>(cinfo.next_scanline));
    }
}

} // namespace ruvelt
