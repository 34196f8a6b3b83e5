#include "imaging/jpeg/JpegDecoder.h"

#include "imaging/jpeg/JpegErrors.h"

#include "runtime/Exception.h"

#include <algorithm>
#include <new>
#include <type_traits>

#include <jerror.h>
#include <jpeglib.h>

namespace ruvelt {

namespace {

// libjpeg's memory for one picture: enough for the whole-picture buffer of a
// progressive picture of about 40 megapixels; beyond that libjpeg fails with
// its own error instead of taking gigabytes.
constexpr long kMaxLibjpegMemory = 256L * 1024 * 1024;
// A progressive picture is shown as it stands after this many scans; real
// files have about ten.
constexpr int kMaxScans = 64;
constexpr int kKeepFactor = 4;

// Owns libjpeg's decompressor for one read. Every libjpeg call goes through
// Guard, so the error exit lands in RunGuarded's frame and the failure is
// thrown from this C++ frame above it.
class Decompressor {
public:
    explicit Decompressor(std::span<const std::uint8_t> bytes)
    {
        cinfo_.err = InstallErrorManager(errors_);
        Guard([](j_decompress_ptr c) { jpeg_create_decompress(c); });
        created_ = true;
        cinfo_.mem->max_memory_to_use = kMaxLibjpegMemory;
        jpeg_mem_src(&cinfo_, bytes.data(), static_cast<unsigned long>(bytes.size()));
    }
    ~Decompressor()
    {
        if (created_)
            jpeg_destroy_decompress(&cinfo_);
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    jpeg_decompress_struct& Info() { return cinfo_; }
    bool DataEnded() const { return errors_.dataEnded; }

    // Runs step(cinfo) and returns what it returns. step must hold nothing
    // with a destructor: the error exit jumps over its frame.
    template <class Step> std::invoke_result_t<Step&, j_decompress_ptr> Guard(Step step)
    {
        return RunGuarded(errors_, [&step, this] { return step(&cinfo_); });
    }

private:
    jpeg_decompress_struct cinfo_{};
    JpegErrorManager errors_;
    bool created_ = false;
};

void ReadHeader(Decompressor& d)
{
    d.Guard([](j_decompress_ptr c) { jpeg_read_header(c, TRUE); });
}

void ChooseScale(Decompressor& d, int coverWidth, int coverHeight)
{
    jpeg_decompress_struct& c = d.Info();
    c.scale_denom = 8;
    for (unsigned num = 1; num <= 8; ++num) {
        c.scale_num = num;
        d.Guard([](j_decompress_ptr p) { jpeg_calc_output_dimensions(p); });
        if (c.output_width >= static_cast<unsigned>(coverWidth) && c.output_height >= static_cast<unsigned>(coverHeight))
            return;
    }
}

bool IsCmyk(J_COLOR_SPACE space)
{
    return space == JCS_CMYK || space == JCS_YCCK;
}

// Where kept row or column k of kept takes its pixels from among total.
int SourceIndex(int k, int kept, int total)
{
    return static_cast<int>((2 * static_cast<std::int64_t>(k) + 1) * total / (2 * static_cast<std::int64_t>(kept)));
}

// Adobe's CMYK files store the inks inverted: 255 is no ink.
void CmykRowToBgr(const std::uint8_t* cmyk, int width, bool inverted, std::uint8_t* bgr)
{
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const int c = inverted ? cmyk[0] : 255 - cmyk[0], m = inverted ? cmyk[1] : 255 - cmyk[1];
        const int y = inverted ? cmyk[2] : 255 - cmyk[2], k = inverted ? cmyk[3] : 255 - cmyk[3];
        bgr[0] = static_cast<std::uint8_t>(y * k / 255);
        bgr[1] = static_cast<std::uint8_t>(m * k / 255);
        bgr[2] = static_cast<std::uint8_t>(c * k / 255);
    }
}

// In buffered-image mode: takes in scans until the end of the data or the
// scan limit, then starts one output pass over what has arrived.
void AbsorbScans(Decompressor& d)
{
    jpeg_decompress_struct& c = d.Info();
    for (;;) {
        const int status = d.Guard([](j_decompress_ptr p) { return jpeg_consume_input(p); });
        if (status == JPEG_REACHED_EOI || status == JPEG_SUSPENDED || d.DataEnded() ||
            (status == JPEG_REACHED_SOS && c.input_scan_number > kMaxScans))
            break;
    }
    d.Guard([](j_decompress_ptr p) { jpeg_start_output(p, p->input_scan_number); });
}

// Keeps, of the rows libjpeg gives one after another, the rows and columns
// the kept picture samples.
class RowSink {
public:
    RowSink(Bgr24Rows& out, int sourceWidth, int sourceHeight) : out_(out), sourceHeight_(sourceHeight)
    {
        columns_.resize(static_cast<std::size_t>(out.width));
        for (int x = 0; x < out.width; ++x)
            columns_[static_cast<std::size_t>(x)] = SourceIndex(x, out.width, sourceWidth);
    }

    // True when source row y is one that is kept.
    bool Wants(int y) const { return next_ < out_.height && SourceIndex(next_, out_.height, sourceHeight_) == y; }
    bool Done() const { return next_ >= out_.height; }

    void Take(int y, const std::uint8_t* bgr)
    {
        while (Wants(y)) {
            std::uint8_t* row = out_.bgr.data() + static_cast<std::size_t>(next_) * out_.width * 3;
            for (int x = 0; x < out_.width; ++x) {
                const std::uint8_t* p = bgr + columns_[static_cast<std::size_t>(x)] * 3;
                row[x * 3] = p[0];
                row[x * 3 + 1] = p[1];
                row[x * 3 + 2] = p[2];
            }
            ++next_;
        }
    }

private:
    Bgr24Rows& out_;
    int sourceHeight_;
    std::vector<int> columns_;
    int next_ = 0;
};

} // namespace

JpegHeader ReadJpegHeader(std::span<const std::uint8_t> bytes)
{
    Decompressor d(bytes);
    ReadHeader(d);
    const jpeg_decompress_struct& c = d.Info();
    return {static_cast<int>(c.image_width), static_cast<int>(c.image_height)};
}

Bgr24Rows DecodeJpeg(std::span<const std::uint8_t> bytes, int coverWidth, int coverHeight)
{
    Decompressor d(bytes);
    ReadHeader(d);
    jpeg_decompress_struct& c = d.Info();
    const bool cmyk = IsCmyk(c.jpeg_color_space);
    c.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    c.buffered_image = jpeg_has_multiple_scans(&c);
    ChooseScale(d, std::max(coverWidth, 1), std::max(coverHeight, 1));

    const int width = static_cast<int>(c.output_width), height = static_cast<int>(c.output_height);
    Bgr24Rows out;
    out.width = std::min(width, kKeepFactor * std::max(coverWidth, 1));
    out.height = std::min(height, kKeepFactor * std::max(coverHeight, 1));
    std::vector<std::uint8_t> sourceRow, bgrRow;
    try {
        out.bgr.assign(static_cast<std::size_t>(out.width) * out.height * 3, 0);
        sourceRow.resize(static_cast<std::size_t>(width) * (cmyk ? 4 : 3));
        bgrRow.resize(static_cast<std::size_t>(width) * 3);
    } catch (const std::bad_alloc&) {
        Raise(Failure::OutOfMemory, "the decoded picture and its rows");
    }

    d.Guard([](j_decompress_ptr p) { jpeg_start_decompress(p); });
    if (c.buffered_image)
        AbsorbScans(d);

    // Streaming a single-scan picture, the rows after the end of the data
    // would only be filled in by libjpeg; they stay black and cost nothing.
    const bool streaming = !c.buffered_image;
    RowSink sink(out, width, height);
    const bool inverted = c.saw_Adobe_marker;
    for (int y = 0; y < height && !sink.Done() && !(streaming && d.DataEnded()); ++y) {
        JSAMPROW row = sourceRow.data();
        d.Guard([&row](j_decompress_ptr p) { jpeg_read_scanlines(p, &row, 1); });
        if (!sink.Wants(y))
            continue;
        if (cmyk) {
            CmykRowToBgr(sourceRow.data(), width, inverted, bgrRow.data());
            sink.Take(y, bgrRow.data());
        } else {
            sink.Take(y, sourceRow.data());
        }
    }
    return out;
}

} // namespace ruvelt
