/*
 * Tests EncodeProgressiveJpeg, which pulls rows from a JpegRowSource or reads them from a TBitmap
 * (kept, moved in, or left in its file) and writes a progressive JFIF stream. Most cases require
 * byte-for-byte equality with cjpeg's progressive output for the same pixels, and equality between
 * one worker and several. PixelRows turns a pixel function into rows in either sample order and
 * records which rows were requested. Segments splits a stream into marker segments so that the
 * JFIF, quantisation, frame, Huffman and scan headers can be checked in order. The remaining tests
 * cover size limits, empty pictures and failures of the row source or of the file.
 */
#include "imaging/jpeg/JpegEncoder.h"

#include "imaging/bitmap/Bitmap.h"
#include "runtime/Exception.h"
#include "runtime/Stream.h"
#include "tests/support/Oracles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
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
    // row_ holds one row of width * 3 samples and is overwritten by each Row call, so a returned
    // pointer stays valid only until the next call.
    PixelRows(int width, Pixels pixel, Order order = Order::BlueGreenRed)
        : pixel_(std::move(pixel)), order_(order), row_(static_cast<std::size_t>(width) * 3)
    {
    }

    Order SampleOrder() const override { return order_; }
    // Records y, then fills the row; the two orders differ only in whether the first and third
    // bytes hold blue or red.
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

    // Public so that a test can check the order in which the encoder requested rows.
    std::vector<int> asked;

private:
    Pixels pixel_;
    Order order_;
    std::vector<std::uint8_t> row_;
};

// The casts wrap modulo 256; for example x = 60 gives red 300, stored as 44.
Rgb Gradient(int x, int y)
{
    return {static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(255 - y * 7), static_cast<std::uint8_t>((x + y) * 3)};
}

// Every sample different: compresses badly, so the stream is large.
Pixels Noise(unsigned seed)
{
    // Seeds a fresh generator from seed, x and y for each pixel, so a pixel's colour never depends
    // on the order of calls; cjpeg's input and the encoder's rows therefore agree.
    return [seed](int x, int y) {
        std::minstd_rand random(seed + static_cast<unsigned>(y) * 7919u + static_cast<unsigned>(x) * 104729u);
        return Rgb{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())};
    };
}

// Encodes with no worker count given, so every test using it shares the same default.
Bytes Encode(int width, int height, int quality, const Pixels& pixel)
{
    PixelRows rows(width, pixel);
    return EncodeProgressiveJpeg(width, height, static_cast<std::uint8_t>(quality), rows);
}

// Returns the EJPEG message for the size, or "no failure"; exceptions of any other type propagate.
std::string EncodeFailure(int width, int height)
{
    try {
        Encode(width, height, 75, Gradient);
    } catch (const EJPEG& e) {
        return e.Message();
    }
    return "no failure";
}

TBitmap Load(const Bytes& file)
{
    TBitmap picture;
    TMemoryStream stream(file);
    picture.LoadFromStream(stream);
    return picture;
}

// The colours a bitmap shows, as the encoder reads them.
Pixels ColoursOf(const TBitmap& picture)
{
    // Reads every row once into a shared vector, so copies of the returned function share those
    // rows instead of keeping the bitmap alive.
    auto rows = std::make_shared<std::vector<Bytes>>();
    for (int y = 0; y < picture.Height(); ++y) {
        Bytes row(static_cast<std::size_t>(picture.Width()) * 3);
        picture.ReadRowBGR(y, row.data());
        rows->push_back(std::move(row));
    }
    return [rows](int x, int y) {
        const std::uint8_t* p = (*rows)[static_cast<std::size_t>(y)].data() + 3 * x;
        // ReadRowBGR stores blue first, so p[2] is red.
        return Rgb{p[2], p[1], p[0]};
    };
}

// An RLE8 pixel array: each row, bottom row first, as runs of equal indexes,
// then an end of line; an end of bitmap after the last row.
Bytes Rle8Rows(int width, int height, const std::function<std::uint8_t(int x, int y)>& index)
{
    Bytes out;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width;) {
            int run = 1;
            // A run stops at 255, the largest count one byte holds, or at the end of the row.
            while (x + run < width && run < 255 && index(x + run, y) == index(x, y))
                ++run;
            out.push_back(static_cast<std::uint8_t>(run));
            out.push_back(index(x, y));
            x += run;
        }
        out.insert(out.end(), {0, 0});
    }
    // After the last row, 0, 1 ends the bitmap.
    out.insert(out.end(), {0, 1});
    return out;
}

// One marker segment of a JPEG stream.
struct Segment {
    // The byte following 0xFF.
    std::uint8_t marker = 0;
    Bytes body; // after the length field
};

// The stream's segments in order; the entropy-coded data after each SOS is skipped.
std::vector<Segment> Segments(const Bytes& jpeg)
{
    std::vector<Segment> segments;
    std::size_t i = 0;
    // SOI (D8) and EOI (D9) carry no length. For every other marker the two-byte big-endian length
    // counts itself, so the body is length - 2 bytes starting at i + 2, and i += length lands on
    // the next marker.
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
        // The cjpeg reference is a progressive encoding of a 24-bit BMP with the same pixels and
        // quality.
        EXPECT_EQ(ours, CjpegProgressive(Bmp24ForCjpeg(c.width, c.height, c.pixel), c.quality)) << c.what;
    }
    // More than 16 buffers of 4096 bytes, so the noise case really spans many buffers.
    EXPECT_GT(Encode(512, 384, 100, Noise(1)).size(), 16u * 4096u);
}

TEST(JpegEncoder, GivesCjpegsBytesOnOneWorkerOrMany)
{
    REQUIRE_PROGRAM(CjpegProgram);
    // Entries wrap modulo 256, for example i * i for i = 20 is 400, stored as 144.
    const auto palette = [](int count) {
        return ColorTable(count, [](int i) {
            return Rgb{static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i * 11), static_cast<std::uint8_t>(i * i)};
        });
    };
    const auto mixed = [](int x, int y) { return static_cast<std::uint32_t>(x * 2654435761u ^ y * 40503u); };
    const auto bands = [](int x, int y) { return static_cast<std::uint8_t>((x / 7 + y / 3) % 256); };
    struct Case {
        BmpSpec layout;
        int quality;
        const char* what;
    } cases[] = {
        {{.width = 1, .height = 1, .bitCount = 24, .pixels = PackRows(1, 1, 24, false, mixed)}, 100, "one pixel"},
        {{.width = 1, .height = 37, .bitCount = 8, .colorTable = palette(256), .pixels = PackRows(1, 37, 8, false, mixed)},
         50, "one column, 8 bits"},
        {{.width = 53, .height = 1, .bitCount = 1, .colorTable = palette(2), .pixels = PackRows(53, 1, 1, false, mixed)},
         1, "one row, 1 bit"},
        {{.width = 45, .height = -31, .bitCount = 4, .colorTable = palette(16), .pixels = PackRows(45, 31, 4, true, mixed)},
         100, "mid-MCU both ways, 4 bits, top-down"},
        {{.width = 33, .height = 17, .bitCount = 16, .pixels = PackRows(33, 17, 16, false, mixed)}, 50, "16 bits"},
        {{.width = 130, .height = 67, .bitCount = 32, .pixels = PackRows(130, 67, 32, false, mixed)}, 1, "32 bits"},
        {{.width = 97, .height = 41, .bitCount = 8, .compression = 1, .colorTable = palette(256),
          .pixels = Rle8Rows(97, 41, bands)},
         100, "RLE8"},
        {{.width = 517, .height = 333, .bitCount = 24, .pixels = PackRows(517, 333, 24, false, mixed)}, 100,
         "every scan's stream many buffers long"},
        {{.width = 640, .height = 480, .bitCount = 24, .pixels = PackRows(640, 480, 24, false, [](int x, int y) {
              return static_cast<std::uint32_t>((x * 3) << 16 | (y / 2) << 8 | ((x + y) & 255));
          })},
         50, "a smooth picture, long runs of zero coefficients"},
        {{.width = 65500, .height = 1, .bitCount = 24, .pixels = PackRows(65500, 1, 24, false, mixed)}, 75,
         "the widest picture"},
    };
    for (const Case& c : cases) {
        const Bytes file = WriteBmp(c.layout);
        const TBitmap picture = Load(file);
        // The reference uses the colours as TBitmap decodes them, so palettes, 16-bit, 32-bit and
        // RLE8 layouts all reduce to the same 24-bit pixels that cjpeg sees.
        const Bytes expected = CjpegProgressive(Bmp24ForCjpeg(picture.Width(), picture.Height(), ColoursOf(picture)), c.quality);
        const auto quality = static_cast<std::uint8_t>(c.quality);
        for (unsigned workers : {1u, 2u, 3u, 8u}) {
            // A freshly loaded temporary, which the encoder may consume and give back row by row,
            // must give the same bytes as the kept picture on the next line.
            EXPECT_EQ(EncodeProgressiveJpeg(Load(file), quality, workers), expected) << c.what << ", " << workers << " workers";
            EXPECT_EQ(EncodeProgressiveJpeg(picture, quality, workers), expected) << c.what << ", " << workers << " workers, kept";
        }
    }
}

TEST(JpegEncoder, FailsOnManyWorkersAsOnOne)
{
    for (unsigned workers : {1u, 4u}) {
        // Too wide, too tall and zero wide; each must fail with the same message as the default
        // encoding.
        for (const auto& [width, height] : {std::pair{65501, 1}, std::pair{1, 65501}, std::pair{0, 5}}) {
            PixelRows rows(width, Gradient);
            try {
                EncodeProgressiveJpeg(width, height, 75, rows, workers);
                ADD_FAILURE() << width << " x " << height << " encoded";
            } catch (const EJPEG& e) {
                EXPECT_EQ(e.Message(), EncodeFailure(width, height)) << workers << " workers";
            }
        }
    }
}

TEST(JpegEncoder, BlueGreenRedRowsGiveTheBytesOfRedGreenBlueRows)
{
    // Gradient and noise both, so a swap of channels would show in either smooth or busy content.
    for (const auto& pixel : {Pixels(Gradient), Noise(2)}) {
        PixelRows bgr(70, pixel, JpegRowSource::Order::BlueGreenRed);
        PixelRows rgb(70, pixel, JpegRowSource::Order::RedGreenBlue);
        EXPECT_EQ(EncodeProgressiveJpeg(70, 50, 85, bgr), EncodeProgressiveJpeg(70, 50, 85, rgb));
    }
}

TEST(JpegEncoder, AsksForEveryRowOnceTopRowFirst)
{
    PixelRows rows(8, Gradient);
    // 21 rows is not a multiple of the block height, so padding rows must not trigger extra
    // requests.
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
    // Rows 4 and 27 lie well inside their halves, away from blending at row 16.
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
    // 45 x 31 gives partial blocks both ways and three components.
    const Bytes jpeg = Encode(45, 31, 75, Gradient);
    const std::vector<Segment> segments = Segments(jpeg);

    // Each scan: components (ids), Ss, Se, Ah, Al; and the Huffman tables it needs.
    struct Scan {
        std::vector<int> components;
        // tables is the number of DHT segments expected before that scan's SOS; the DC refinement
        // scan (Ss 0, Ah 1) needs none.
        int ss, se, ah, al, tables;
    } script[] = {
        {{1, 2, 3}, 0, 0, 0, 1, 2}, {{1}, 1, 5, 0, 2, 1},  {{3}, 1, 63, 0, 1, 1}, {{2}, 1, 63, 0, 1, 1},
        {{1}, 6, 63, 0, 2, 1},      {{1}, 1, 63, 2, 1, 1}, {{1, 2, 3}, 0, 0, 1, 0, 0},
        {{3}, 1, 63, 1, 0, 1},      {{2}, 1, 63, 1, 0, 1}, {{1}, 1, 63, 1, 0, 1},
    };

    std::size_t next = 0;
    // Throws instead of asserting, so a missing segment ends the walk at once through the catch
    // below.
    auto take = [&](std::uint8_t marker) -> const Segment& {
        if (next >= segments.size() || segments[next].marker != marker)
            throw std::runtime_error("segment " + std::to_string(next) + " is not marker " + std::to_string(marker));
        return segments[next++];
    };
    ASSERT_TRUE(jpeg.size() >= 4 && jpeg[0] == 0xFF && jpeg[1] == 0xD8);
    ASSERT_TRUE(jpeg[jpeg.size() - 2] == 0xFF && jpeg.back() == 0xD9) << "the file ends in EOI";
    try {
        take(0xD8);
        // JFIF identifier and zero, version 1.1, units 0, density 1 x 1, no thumbnail.
        EXPECT_EQ(take(0xE0).body, (Bytes{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
        for (int table = 0; table < 2; ++table) {
            const Segment& dqt = take(0xDB);
            // One byte of precision and table id, then 64 one-byte entries; precision 0 makes the
            // first byte equal to the table index.
            ASSERT_EQ(dqt.body.size(), 65u);
            EXPECT_EQ(dqt.body[0], table) << "8-bit entries, table " << table;
        }
        // Precision 8, height 31, width 45, three components; component 1 is sampled 2 x 2 with
        // table 0, and components 2 and 3 are sampled 1 x 1 with table 1.
        EXPECT_EQ(take(0xC2).body, (Bytes{8, 0, 31, 0, 45, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
        for (const Scan& scan : script) {
            for (int t = 0; t < scan.tables; ++t) {
                const Segment& dht = take(0xC4);
                // A DC scan's tables are DC tables (class 0), the others AC (class 1).
                EXPECT_EQ(dht.body.at(0) >> 4, scan.ss == 0 ? 0 : 1);
            }
            const Segment& sos = take(0xDA);
            const std::size_t n = scan.components.size();
            // Ns, then an id and a table byte for each component, then Ss, Se and the Ah/Al byte.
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
    // EOI must be the last segment Segments found.
    EXPECT_EQ(next, segments.size()) << "nothing after EOI";
}

TEST(JpegEncoder, EncodesUpTo65500PixelsAcrossAndRefusesMore)
{
    const Bytes wide = Encode(65500, 1, 75, Gradient);
    const std::vector<Segment> segments = Segments(wide);
    const auto sof = std::find_if(segments.begin(), segments.end(), [](const Segment& s) { return s.marker == 0xC2; });
    ASSERT_NE(sof, segments.end());
    // The SOF body stores precision, then height, then width as a big-endian pair, so the width is
    // at bytes 3 and 4.
    EXPECT_EQ(sof->body[3] << 8 | sof->body[4], 65500);

    EXPECT_EQ(EncodeFailure(65501, 1), "JPEG error #41");
    EXPECT_EQ(EncodeFailure(1, 65501), "JPEG error #41");
    EXPECT_EQ(JERR_IMAGE_TOO_BIG, 41) << "this libjpeg numbers its messages otherwise";
}

TEST(JpegEncoder, LeavesAnEmptyPictureToLibjpegWhichRefusesIt)
{
    // Built the same way as an EJPEG message; a zero in either dimension is refused by libjpeg.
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
        // Fails partway through, on row 5 of 64, with an exception that must reach the caller
        // unchanged.
        const std::uint8_t* Row(int y) override
        {
            if (y == 5)
                Raise(Failure::OutOfMemory);
            return row_;
        }

    private:
        // Sixteen zeroed pixels, enough for the 16-wide encoding.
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
        // A negative height in BmpSpec means top-down rows.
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
        // At least 6 MiB of pixel rows; for example, 2001 pixels at 24 bits pad to a stride of
        // 6004, and 6004 * 1203 is about 7.2 MB.
        ASSERT_GE(kept.Stride() * static_cast<std::size_t>(height), std::size_t{6} << 20) << c.what;
        // The reference comes from a kept bitmap, which gives no rows back.
        const Bytes expected = EncodeProgressiveJpeg(kept, 90);
        // Several workers read stripes out of order, and rows go back only
        // once every stripe above them is done.
        for (unsigned workers : {1u, 4u})
            EXPECT_EQ(EncodeProgressiveJpeg(load(), 90, workers), expected) << c.what << ", " << workers << " workers";
    }
}

TEST(JpegEncoder, ABitmapLeftInItsFileGivesTheBytesOfOneLoadedWhole)
{
    const auto mixed = [](int x, int y) { return static_cast<std::uint32_t>(x * 2654435761u ^ y * 40503u) & 0xFFFFFF; };
    const auto rows24 = [&mixed](int width, int height, bool topDown) { return PackRows(width, height, 24, topDown, mixed); };
    const std::vector<Rgb> palette = ColorTable(256, [](int i) {
        return Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)};
    });
    struct Case {
        BmpSpec layout;
        // 7 * 120 + 5 removes seven whole 40-pixel rows of 120 bytes and 5 bytes of the next.
        std::size_t cut; // bytes taken off the file's end
        // Whether LoadFromFileLeavingRows kept the rows in the file; it did not for cut files, a
        // short image size, or 8 and 32 bits.
        bool rowsInFile;
        const char* what;
    } cases[] = {
        {{.width = 517, .height = 333, .pixels = rows24(517, 333, false)}, 0, true, "bottom-up, many stripes"},
        {{.width = 45, .height = -31, .pixels = rows24(45, 31, true)}, 0, true, "top-down, mid-MCU both ways"},
        {{.width = 1, .height = 1, .pixels = rows24(1, 1, false)}, 0, true, "one pixel"},
        {{.width = 33, .height = 65, .gapBeforePixels = 6, .pixels = rows24(33, 65, false)}, 0, true,
         "a gap before the pixels"},
        {{.width = 33, .height = 65, .imageSize = 33 * 3 * 65 + 999, .pixels = rows24(33, 65, false)}, 0, true,
         "an image size past the rows"},
        {{.width = 40, .height = 70, .pixels = rows24(40, 70, false)}, 7 * 120 + 5, false, "bottom-up, cut mid-row"},
        {{.width = 40, .height = -70, .pixels = rows24(40, 70, true)}, 7 * 120 + 5, false, "top-down, cut mid-row"},
        {{.width = 40, .height = 70, .imageSize = 120 * 30, .pixels = rows24(40, 70, false)}, 0, false,
         "an image size of fewer rows than the picture"},
        {{.width = 40, .height = 33, .bitCount = 8, .colorTable = palette, .pixels = PackRows(40, 33, 8, false, mixed)},
         0, false, "8 bits"},
        {{.width = 40, .height = 33, .bitCount = 32, .pixels = PackRows(40, 33, 32, false, mixed)}, 0, false, "32 bits"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        Bytes file = WriteBmp(c.layout);
        // With cut 0 the file is unchanged.
        file.resize(file.size() - c.cut);
        const std::string name = dir.Write("source.bmp", file);
        // The reference is a whole load of the same, possibly cut, bytes.
        const Bytes expected = EncodeProgressiveJpeg(Load(file), 90);
        for (unsigned workers : {1u, 2u, 3u, 8u}) {
            TBitmap picture;
            picture.LoadFromFileLeavingRows(name);
            EXPECT_EQ(picture.RowsInFile(), c.rowsInFile) << c.what;
            // Moved in so the encoder reads the rows from the file itself.
            EXPECT_EQ(EncodeProgressiveJpeg(std::move(picture), 90, workers), expected) << c.what << ", " << workers << " workers";
        }
    }
}

TEST(JpegEncoder, ABitmapWhoseFileShrinksUnderItFailsWithAReadError)
{
#ifdef _WIN32
    // Windows refuses to shorten a file open for reading.
    GTEST_SKIP() << "nobody may shorten a file that is open for reading";
#else
    TempDir dir;
    const int width = 64, height = 96;
    const std::string name = dir.Write("source.bmp", WriteBmp({.width = width, .height = height,
                                                              .pixels = FilledRows(width, height, 24, 0x5A)}));
    for (unsigned workers : {1u, 4u}) {
        TBitmap picture;
        picture.LoadFromFileLeavingRows(name);
        ASSERT_TRUE(picture.RowsInFile());
        // Bottom-up: the top rows, which the encoder reads first, go.
        std::filesystem::resize_file(name, std::filesystem::file_size(name) - 3 * width * 20);
        try {
            EncodeProgressiveJpeg(std::move(picture), 90, workers);
            ADD_FAILURE() << "encoded, " << workers << " workers";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), "Stream read error") << workers << " workers";
            EXPECT_EQ(e.Reason(), "the file became shorter while its pixels were read") << workers << " workers";
        }
        // Restores the full file for the next worker count.
        dir.Write("source.bmp", WriteBmp({.width = width, .height = height, .pixels = FilledRows(width, height, 24, 0x5A)}));
    }
#endif
}
