/*
 * Scores how alike two drawings are by turning each pixel into darkness, averaging whole 3 x 3
 * pixel blocks, blurring those blocks over their 3 x 3 neighbours, and taking the Pearson
 * correlation of the two grids. A separate ink ratio sums darkness over every pixel, so weight is
 * judged on the full image while shape is judged on the blocks.
 */
#include "tests/metafile-corpus/Likeness.h"

#include <cmath>
#include <vector>

namespace ruvelt::test {

namespace {

constexpr int kBlock = 3;

struct Grey {
    int width = 0, height = 0;
    std::vector<double> values; // 0 white, 255 black

    double At(int x, int y) const { return values[static_cast<std::size_t>(y) * width + x]; }
};

// Luma weights of the red, green and blue channels, flipped so that white (255, 255, 255) gives 0
// and black gives 255.
double Darkness(QRgb pixel)
{
    return 255 - (0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel));
}

// The mean darkness of each whole 3 x 3 block.
Grey BlockAverages(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Integer division drops a partial block at the right and bottom edges: 113 pixels give 37
    // blocks covering 111, so the last 2 columns and rows are not scored.
    Grey grey{rgb.width() / kBlock, rgb.height() / kBlock, {}};
    for (int by = 0; by < grey.height; ++by)
        for (int bx = 0; bx < grey.width; ++bx) {
            double sum = 0;
            for (int y = 0; y < kBlock; ++y)
                for (int x = 0; x < kBlock; ++x)
                    sum += Darkness(rgb.pixel(bx * kBlock + x, by * kBlock + y));
            // Blocks are pushed row by row, which matches the y * width + x index that At reads.
            grey.values.push_back(sum / (kBlock * kBlock));
        }
    return grey;
}

// Each value replaced by the mean of its 3 x 3 neighbourhood, cut at the edges.
Grey Blurred(const Grey& grey)
{
    Grey result{grey.width, grey.height, {}};
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x) {
            double sum = 0;
            int count = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (x + dx >= 0 && x + dx < grey.width && y + dy >= 0 && y + dy < grey.height) {
                        sum += grey.At(x + dx, y + dy);
                        ++count;
                    }
            // The centre always counts, so count is never 0 in a non-empty grid; a corner averages
            // 4 values, an edge 6.
            result.values.push_back(sum / count);
        }
    return result;
}

// Pearson's correlation; 0 when either side has no variation at all, as a
// blank drawing has none.
double Correlation(const Grey& a, const Grey& b)
{
    // Values of b are indexed by a's size, so both images must give the same block grid.
    const auto n = static_cast<double>(a.values.size());
    double meanA = 0, meanB = 0;
    for (std::size_t i = 0; i < a.values.size(); ++i) {
        meanA += a.values[i];
        meanB += b.values[i];
    }
    meanA /= n;
    meanB /= n;
    double cross = 0, varA = 0, varB = 0;
    for (std::size_t i = 0; i < a.values.size(); ++i) {
        cross += (a.values[i] - meanA) * (b.values[i] - meanB);
        varA += (a.values[i] - meanA) * (a.values[i] - meanA);
        varB += (b.values[i] - meanB) * (b.values[i] - meanB);
    }
    // A blank side returns 0 instead of dividing by zero, so it cannot reach a passing
    // correlation.
    if (varA < 1e-9 || varB < 1e-9)
        return 0;
    return cross / std::sqrt(varA * varB);
}

} // namespace

double Ink(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            sum += Darkness(rgb.pixel(x, y));
    return sum;
}

Likeness Compare(const QImage& drawing, const QImage& reference)
{
    Likeness likeness;
    likeness.correlation = Correlation(Blurred(BlockAverages(drawing)), Blurred(BlockAverages(reference)));
    const double referenceInk = Ink(reference);
    // A blank reference gives a ratio of 0 rather than a division by zero.
    likeness.inkRatio = referenceInk > 0 ? Ink(drawing) / referenceInk : 0;
    return likeness;
}

} // namespace ruvelt::test
