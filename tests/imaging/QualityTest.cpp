/*
 * Checks that quality text becomes a byte by parsing it as an integer, in decimal or in hex after
 * '$' or 'x', and keeping its low 8 bits, and that the JPEG encoder then writes exactly what cjpeg
 * writes at the table's quality.
 */
#include "imaging/conversion/Quality.h"

#include "imaging/jpeg/JpegEncoder.h"
#include "runtime/Exception.h"
#include "tests/support/Oracles.h"

#include <gtest/gtest.h>

using namespace ruvelt;
using namespace ruvelt::test;

namespace {

// The encoder quality follows from the byte: 0 becomes 1 and anything over 100 becomes 100, so
// "256" gives byte 0 and quality 1, and "999" gives 231 and 100.
struct QualityCase {
    const char* text;
    int qualityByte;
    int encoderQuality; // what libjpeg makes of the byte
};

// The quality texts that fit the quality box, with what each becomes.
const QualityCase kTable[] = {
    {"100", 100, 100}, {"75", 75, 75},   {"1", 1, 1},       {"0", 0, 1},        {"150", 150, 100},
    {"256", 0, 1},     {"300", 44, 44},  {"999", 231, 100}, {"-1", 255, 100},   {"-99", 157, 100},
    {"-0", 0, 1},      {"007", 7, 7},    {" 50", 50, 50},   {"$FF", 255, 100},  {"x10", 16, 16},
};

Rgb Pattern(int x, int y)
{
    return {static_cast<std::uint8_t>(x * 13 + y * 3), static_cast<std::uint8_t>(y * 11), static_cast<std::uint8_t>(x * y)};
}

// The pattern's rows for the encoder, blue-green-red.
class PatternRows final : public JpegRowSource {
public:
    // One row buffer is refilled on each call, so a returned row is only good until the next call.
    explicit PatternRows(int width) : row_(static_cast<std::size_t>(width) * 3) {}
    Order SampleOrder() const override { return Order::BlueGreenRed; }
    const std::uint8_t* Row(int y) override
    {
        for (std::size_t x = 0; x < row_.size() / 3; ++x) {
            const Rgb c = Pattern(static_cast<int>(x), y);
            row_[3 * x] = c.b;
            row_[3 * x + 1] = c.g;
            row_[3 * x + 2] = c.r;
        }
        return row_.data();
    }

private:
    std::vector<std::uint8_t> row_;
};

} // namespace

// For example, "300" keeps 300 & 0xFF = 44 and "-1" keeps 255; a leading space is accepted, though
// the next test shows that a trailing one is not.
TEST(QualityByte, IsTheLowByteOfTheIntegerWithoutARangeTest)
{
    for (const QualityCase& c : kTable)
        EXPECT_EQ(QualityByte(c.text), c.qualityByte) << '"' << c.text << '"';
    EXPECT_EQ(QualityByte("$12345678"), 0x78);
    EXPECT_EQ(QualityByte("-2147483648"), 0);
}

TEST(QualityByte, FailsForTextThatIsNoInteger)
{
    for (const char* text : {"50 ", "5.5", "abc", "-", ""}) {
        try {
            QualityByte(text);
            ADD_FAILURE() << "took \"" << text << '"';
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("'") + text + "' is not a valid integer value");
        }
    }
}

// Each case's output is compared byte for byte with cjpeg's progressive output from the same
// pattern.
TEST(QualityByte, GivesLibjpegTheEncoderQualityOfTheTable)
{
    if (CjpegProgram().empty())
        GTEST_SKIP() << "cjpeg (libjpeg-turbo-progs) was not found when the build was configured";
    const int width = 40, height = 24;
    const Bytes bitmap = Bmp24ForCjpeg(width, height, Pattern);
    for (const QualityCase& c : kTable) {
        PatternRows rows(width);
        const Bytes ours = EncodeProgressiveJpeg(width, height, QualityByte(c.text), rows);
        EXPECT_EQ(ours, CjpegProgressive(bitmap, c.encoderQuality)) << '"' << c.text << '"';
    }
}
