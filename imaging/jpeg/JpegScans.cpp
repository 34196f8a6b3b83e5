#include "imaging/jpeg/JpegScans.h"

#include "imaging/jpeg/JpegBlockArrays.h"
#include "imaging/jpeg/JpegDestination.h"
#include "imaging/jpeg/JpegErrors.h"
#include "imaging/jpeg/JpegMetadata.h"
#include "imaging/jpeg/JpegScanFeed.h"
#include "runtime/Exception.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

namespace ruvelt {

void SetUpFrame(jpeg_compress_struct& cinfo, const JpegFrame& frame)
{
    cinfo.mem->max_memory_to_use = frame.memoryBound;
    cinfo.image_width = static_cast<JDIMENSION>(frame.width);
    cinfo.image_height = static_cast<JDIMENSION>(frame.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = frame.input;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, frame.quality, TRUE);
    jpeg_simple_progression(&cinfo);
    if (frame.metadata)
        SetJfifDensity(cinfo, *frame.metadata);
}

namespace {

// libjpeg's state of one scan's compression, destroyed on every path.
struct ScanCompression {
    JpegErrorManager errors;
    JpegMemoryDestination destination;
    JpegScanFeed feed; // released after libjpeg's state
    jpeg_compress_struct cinfo{};

    ScanCompression()
    {
        cinfo.err = InstallErrorManager(errors);
        errors.boundIsOutOfMemory = true;
    }
    ~ScanCompression() { jpeg_destroy_compress(&cinfo); }
    ScanCompression(const ScanCompression&) = delete;
    ScanCompression& operator=(const ScanCompression&) = delete;
};

struct ScanJob {
    ScanCompression& compression;
    const JpegFrame& frame;
    const JpegScript& script;
    std::size_t index;
    JpegBlockArrays& coefficients;
    jpeg_scan_info scan; // the one-scan script libjpeg reads
};

// libjpeg checks a script as the script of a whole file, in which an AC or
// refinement scan must follow the scans it builds on. The compression is
// therefore started on the script's first scan, which needs none, and given
// its own scan after that check and before its first pass, which is when
// libjpeg reads a scan's parameters from the script.
void WriteScan(ScanJob& job)
{
    jpeg_compress_struct& cinfo = job.compression.cinfo;
    jpeg_create_compress(&cinfo);
    job.coefficients.Lend(cinfo);
    InstallDestination(cinfo, job.compression.destination);
    SetUpFrame(cinfo, job.frame);
    job.scan = job.script.front();
    cinfo.scan_info = &job.scan;
    cinfo.num_scans = 1;
    jpeg_write_coefficients(&cinfo, job.coefficients.Handles());
    job.compression.feed.Install(cinfo, job.coefficients.Handles());
    // Only the first scan's stream keeps its header when the scans are joined.
    if (job.index == 0 && job.frame.metadata)
        WriteIccProfile(cinfo, *job.frame.metadata);
    job.scan = job.script[job.index];
    jpeg_finish_compress(&cinfo);
}

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kProgressiveFrame = 0xC2;
constexpr std::size_t kEndOfImageSize = 2;

// Where the first scan's tables start: just after the frame header.
std::size_t ScanStart(const std::vector<std::uint8_t>& stream)
{
    std::size_t at = 2; // past SOI
    while (at + 4 <= stream.size() && stream[at] == kMarker) {
        const std::uint8_t marker = stream[at + 1];
        at += 2 + (std::size_t{stream[at + 2]} << 8 | stream[at + 3]);
        if (marker == kProgressiveFrame)
            return at;
    }
    return stream.size();
}

void Append(std::vector<std::uint8_t>& to, const std::uint8_t* from, std::size_t count)
{
    try {
        to.insert(to.end(), from, from + count);
    } catch (const std::bad_alloc&) {
        Raise(Failure::MemoryStreamGrow, "the joined scans outgrew the memory to be had");
    }
}

} // namespace

std::vector<std::uint8_t> EncodeOneScan(const JpegFrame& frame, const JpegScript& script, std::size_t index,
                                        JpegBlockArrays& coefficients)
{
    ScanCompression compression;
    ScanJob job{compression, frame, script, index, coefficients, {}};
    RunGuarded(compression.errors, [&job] { WriteScan(job); });
    return std::move(compression.destination.data);
}

std::vector<std::size_t> LongestScansFirst(const jpeg_compress_struct& cinfo, const JpegScript& script)
{
    std::vector<double> work;
    for (const jpeg_scan_info& scan : script) {
        double blocks = 0;
        for (int i = 0; i < scan.comps_in_scan; ++i) {
            const jpeg_component_info& component = cinfo.comp_info[scan.component_index[i]];
            blocks += double(component.width_in_blocks) * component.height_in_blocks;
        }
        const int band = scan.Se - scan.Ss + 1;
        const double perBlock = scan.Ss == 0 ? (scan.Ah > 0 ? 100 : 250) : scan.Ah > 0 ? 1400 : 700 + 5 * band;
        work.push_back(blocks * perBlock);
    }
    std::vector<std::size_t> order(script.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Equal work in script order.
    std::sort(order.begin(), order.end(),
              [&work](std::size_t a, std::size_t b) { return work[a] > work[b] || (work[a] == work[b] && a < b); });
    return order;
}

void RunSideBySide(const std::vector<std::size_t>& order, unsigned workers,
                   const std::function<void(std::size_t)>& task)
{
    std::vector<std::exception_ptr> failures(order.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        for (std::size_t at = next++; at < order.size() && !failed; at = next++) {
            try {
                task(order[at]);
            } catch (...) {
                failures[order[at]] = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> threads;
    const std::size_t running = std::min<std::size_t>(workers, order.size());
    try {
        for (std::size_t i = 1; i < running; ++i)
            threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones there are do the work.
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

std::vector<std::uint8_t> JoinScans(std::vector<std::vector<std::uint8_t>>& streams)
{
    std::vector<std::uint8_t> joined = std::move(streams.front());
    joined.resize(joined.size() - kEndOfImageSize);
    for (std::size_t i = 1; i < streams.size(); ++i) {
        std::vector<std::uint8_t> stream = std::move(streams[i]);
        const std::size_t start = ScanStart(stream);
        Append(joined, stream.data() + start, stream.size() - start - kEndOfImageSize);
    }
    const std::uint8_t end[] = {kMarker, 0xD9};
    Append(joined, end, sizeof end);
    return joined;
}

} // namespace ruvelt
