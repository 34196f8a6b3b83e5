#include "imaging/jpeg/JpegEncoder.h"

#include "imaging/bitmap/Bitmap.h"
#include "runtime/Exception.h"
#include "runtime/Stream.h"
#include "tests/support/Oracles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <stdexcept>

#include <jpeglib.h>
#include <jerror.h>

using namespace ruvelt;
using namespace ruvelt::test;

namespace {

using Pixels = std::function<Rgb(int x, int y)>;

// Rows made from a pixel function in either sample order; notes which rows
// were asked for.
class PixelRows final : public JpegRowSource {
public:
    PixelRows(int width, Pixels pixel, Order order = Order::BlueGreenRed)
        : pixel_(std::move(pixel)), order_(order), row_(static_cast<std::size_t>(width) * 3)
    {
    }

    Order SampleOrder() const override { return order_; }
    const std::uint8_t* Row(int y) override
    {
        asked.push_back(y);
        const bool bgr = order_ == Order::BlueGreenRed;
        for (std::size_t x = 0; x < row_.size() / 3; ++x) {
            const Rgb c = pixel_(static_cast<int>(x), y);
            row_[3 * x] = bgr ? c.b : c.r;
            row_[3 * x + 1] = c.g;
            row_[3 * x + 2] = bgr ? c.r : c.b;
        }
        return row_.data();
    }

    std::vector<int> asked;

private:
    Pixels pixel_;
    Order order_;
    std::vector<std::uint8_t> row_;
};

Rgb Gradient(int x, int y)
{
    return {static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(255 - y * 7), static_cast<std::uint8_t>((x + y) * 3)};
}

// Every sample different: compresses badly, so the stream is large.
Pixels Noise(unsigned seed)
{
    return [seed](int x, int y) {
        std::minstd_rand random(seed + static_cast<unsigned>(y) * 7919u + static_cast<unsigned>(x) * 104729u);
        return Rgb{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
    };
}

Bytes Encode(int width, int height, int quality, const Pixels& pixel)
{
    PixelRows rows(width, pixel);
    return EncodeProgressiveJpeg(width, height, static_cast<std::uint8_t>(quality), rows);
}

std::string EncodeFailure(int width, int height)
{
    try {
        Encode(width, height, 75, Gradient);
    } catch (const EJPEG& e) {
        return e.Message();
    }
    return "no failure";
}

// One marker segment of a JPEG stream.
struct Segment {
    std::uint8_t marker = 0;
    Bytes body; // after the length field
};

// The stream's segments in order; the entropy-coded data after each SOS is skipped.
std::vector<Segment> Segments(const Bytes& jpeg)
{
    std::vector<Segment> segments;
    std::size_t i = 0;
    while (i + 1 < jpeg.size()) {
        if (jpeg[i] != 0xFF)
            throw std::runtime_error("no marker at " + std::to_string(i));
        const std::uint8_t marker = jpeg[i + 1];
        i += 2;
        if (marker == 0xD8 || marker == 0xD9) {
            segments.push_back({marker, {}});
            continue;
        }
        const std::size_t length = std::size_t{jpeg.at(i)} << 8 | jpeg.at(i + 1);
        segments.push_back({marker, Bytes(jpeg.begin() + static_cast<long>(i + 2), jpeg.begin() + static_cast<long>(i + length))});
        i += length;
        if (marker == 0xDA) {
            // Entropy-coded data ends at a marker other than a stuffed zero or a restart.
            while (i + 1 < jpeg.size() && !(jpeg[i] == 0xFF && jpeg[i + 1] != 0 && (jpeg[i + 1] < 0xD0 || jpeg[i + 1] > 0xD7)))
                ++i;
        }
    }
    return segments;
}

} // namespace

TEST(JpegEncoder, WritesTheSameBytesAsCjpegForTheSamePixels)
{
    REQUIRE_PROGRAM(CjpegProgram);
    struct Case {
        int width, height, quality;
        Pixels pixel;
        const char* what;
    } cases[] = {
        {1, 1, 100, Gradient, "one pixel, a stream shorter than one buffer"},
        {37, 1, 90, Gradient, "one row"},
        {1, 29, 90, Gradient, "one column"},
        {45, 31, 75, Gradient, "partial blocks at the right and bottom"},
        {512, 384, 100, Noise(1), "a stream of many 4096-byte buffers"},
    };
    for (const Case& c : cases) {
        const Bytes ours = Encode(c.width, c.height, c.quality, c.pixel);
        EXPECT_EQ(ours, CjpegProgressive(Bmp24ForCjpeg(c.width, c.height, c.pixel), c.quality)) << c.what;
    }
    EXPECT_GT(Encode(512, 384, 100, Noise(1)).size(), 16u * 4096u);
}

TEST(JpegEncoder, BlueGreenRedRowsGiveTheBytesOfRedGreenBlueRows)
{
    for (const auto& pixel : {Pixels(Gradient), Noise(2)}) {
        PixelRows bgr(70, pixel, JpegRowSource::Order::BlueGreenRed);
        PixelRows rgb(70, pixel, JpegRowSource::Order::RedGreenBlue);
        EXPECT_EQ(EncodeProgressiveJpeg(70, 50, 85, bgr), EncodeProgressiveJpeg(70, 50, 85, rgb));
    }
}

TEST(JpegEncoder, AsksForEveryRowOnceTopRowFirst)
{
    PixelRows rows(8, Gradient);
    EncodeProgressiveJpeg(8, 21, 50, rows);
    std::vector<int> expected(21);
    for (int y = 0; y < 21; ++y)
        expected[static_cast<std::size_t>(y)] = y;
    EXPECT_EQ(rows.asked, expected);
}

TEST(JpegEncoder, KeepsRedRedAndTheTopRowOnTop)
{
    REQUIRE_PROGRAM(DjpegProgram);
    // Red above, blue below: a swap of channels or of rows shows at once.
    const auto redOverBlue = [](int, int y) { return y < 16 ? Rgb{255, 0, 0} : Rgb{0, 0, 255}; };
    const DecodedPicture picture = DecodeWithDjpeg(Encode(16, 32, 100, redOverBlue));
    ASSERT_EQ(picture.width, 16);
    ASSERT_EQ(picture.height, 32);
    for (int x : {0, 7, 15}) {
        const Rgb top = picture.At(x, 4), bottom = picture.At(x, 27);
        EXPECT_GE(top.r, 245);
        EXPECT_LE(top.g, 10);
        EXPECT_LE(top.b, 10);
        EXPECT_LE(bottom.r, 10);
        EXPECT_LE(bottom.g, 10);
        EXPECT_GE(bottom.b, 245);
    }
}

TEST(JpegEncoder, WritesTheSegmentsOfAProgressiveJfifFileInOrder)
{
    const Bytes jpeg = Encode(45, 31, 75, Gradient);
    const std::vector<Segment> segments = Segments(jpeg);

    // Each scan: components (ids), Ss, Se, Ah, Al; and the Huffman tables it needs.
    struct Scan {
        std::vector<int> components;
        int ss, se, ah, al, tables;
    } script[] = {
        {{1, 2, 3}, 0, 0, 0, 1, 2}, {{1}, 1, 5, 0, 2, 1},  {{3}, 1, 63, 0, 1, 1}, {{2}, 1, 63, 0, 1, 1},
        {{1}, 6, 63, 0, 2, 1},      {{1}, 1, 63, 2, 1, 1}, {{1, 2, 3}, 0, 0, 1, 0, 0},
        {{3}, 1, 63, 1, 0, 1},      {{2}, 1, 63, 1, 0, 1}, {{1}, 1, 63, 1, 0, 1},
    };

    std::size_t next = 0;
    auto take = [&](std::uint8_t marker) -> const Segment& {
        if (next >= segments.size() || segments[next].marker != marker)
            throw std::runtime_error("segment " + std::to_string(next) + " is not marker " + std::to_string(marker));
        return segments[next++];
    };
    ASSERT_TRUE(jpeg.size() >= 4 && jpeg[0] == 0xFF && jpeg[1] == 0xD8);
    ASSERT_TRUE(jpeg[jpeg.size() - 2] == 0xFF && jpeg.back() == 0xD9) << "the file ends in EOI";
    try {
        take(0xD8);
        EXPECT_EQ(take(0xE0).body, (Bytes{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
        for (int table = 0; table < 2; ++table) {
            const Segment& dqt = take(0xDB);
            ASSERT_EQ(dqt.body.size(), 65u);
            EXPECT_EQ(dqt.body[0], table) << "8-bit entries, table " << table;
        }
        EXPECT_EQ(take(0xC2).body, (Bytes{8, 0, 31, 0, 45, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
        for (const Scan& scan : script) {
            for (int t = 0; t < scan.tables; ++t) {
                const Segment& dht = take(0xC4);
                // A DC scan's tables are DC tables (class 0), the others AC (class 1).
                EXPECT_EQ(dht.body.at(0) >> 4, scan.ss == 0 ? 0 : 1);
            }
            const Segment& sos = take(0xDA);
            const std::size_t n = scan.components.size();
            ASSERT_EQ(sos.body.size(), 1 + 2 * n + 3);
            ASSERT_EQ(sos.body[0], n);
            for (std::size_t k = 0; k < n; ++k)
                EXPECT_EQ(sos.body[1 + 2 * k], scan.components[k]);
            EXPECT_EQ(sos.body[1 + 2 * n], scan.ss);
            EXPECT_EQ(sos.body[2 + 2 * n], scan.se);
            EXPECT_EQ(sos.body[3 + 2 * n], scan.ah << 4 | scan.al);
        }
        take(0xD9);
    } catch (const std::runtime_error& e) {
        FAIL() << e.what();
    }
    EXPECT_EQ(next, segments.size()) << "nothing after EOI";
}

TEST(JpegEncoder, EncodesUpTo65500PixelsAcrossAndRefusesMore)
{
    const Bytes wide = Encode(65500, 1, 75, Gradient);
    const std::vector<Segment> segments = Segments(wide);
    const auto sof = std::find_if(segments.begin(), segments.end(), [](const Segment& s) { return s.marker == 0xC2; });
    ASSERT_NE(sof, segments.end());
    EXPECT_EQ(sof->body[3] << 8 | sof->body[4], 65500);

    EXPECT_EQ(EncodeFailure(65501, 1), "JPEG error #41");
    EXPECT_EQ(EncodeFailure(1, 65501), "JPEG error #41");
    EXPECT_EQ(JERR_IMAGE_TOO_BIG, 41) << "this libjpeg numbers its messages otherwise";
}

TEST(JpegEncoder, LeavesAnEmptyPictureToLibjpegWhichRefusesIt)
{
    const std::string empty = FailureMessage(Failure::JpegError, {std::to_string(JERR_EMPTY_IMAGE)});
    EXPECT_EQ(EncodeFailure(0, 0), empty);
    EXPECT_EQ(EncodeFailure(0, 5), empty);
    EXPECT_EQ(EncodeFailure(5, 0), empty);
}

TEST(JpegEncoder, PassesOnAFailureOfTheRowSource)
{
    // The failure leaves the encoding half done; libjpeg's state must still
    // be released (the sanitizer build checks for leaks).
    class FailingRows final : public JpegRowSource {
    public:
        Order SampleOrder() const override { return Order::BlueGreenRed; }
        const std::uint8_t* Row(int y) override
        {
            if (y == 5)
                Raise(Failure::OutOfMemory);
            return row_;
        }

    private:
        std::uint8_t row_[3 * 16] = {};
    } rows;
    EXPECT_THROW(EncodeProgressiveJpeg(16, 64, 75, rows), EOutOfMemory);
}

TEST(JpegEncoder, ABitmapGivenBackRowByRowGivesTheBytesOfOneKept)
{
    // Large enough for stores of their own mapping, several huge pages each:
    // a row given back before libjpeg has taken it reads as black and shows.
    struct Case {
        BmpSpec layout;
        const char* what;
    } cases[] = {
        {{.width = 2001, .height = 1203, .bitCount = 24}, "24 bits, bottom-up"},
        {{.width = 2001, .height = -1203, .bitCount = 24}, "24 bits, top-down"},
        {{.width = 3001, .height = 2203, .bitCount = 8}, "8 bits, bottom-up"},
        {{.width = 3001, .height = -2203, .bitCount = 8}, "8 bits, top-down"},
    };
    for (Case& c : cases) {
        BmpSpec& layout = c.layout;
        const int height = std::abs(layout.height);
        if (layout.bitCount == 8)
            layout.colorTable = ColorTable(256, [](int i) {
                return Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)};
            });
        layout.pixels = PackRows(layout.width, height, layout.bitCount, layout.height < 0, [](int x, int y) {
            return static_cast<std::uint32_t>(x * 2654435761u ^ y * 40503u) & 0xFFFFFF;
        });
        const Bytes file = WriteBmp(layout);
        const auto load = [&file] {
            TBitmap picture;
            TMemoryStream stream(file);
            picture.LoadFromStream(stream);
            return picture;
        };
        const TBitmap kept = load();
        ASSERT_GE(kept.Stride() * static_cast<std::size_t>(height), std::size_t{6} << 20) << c.what;
        EXPECT_EQ(EncodeProgressiveJpeg(load(), 90), EncodeProgressiveJpeg(kept, 90)) << c.what;
    }
}
