#pragma once

// How alike two drawings of the same picture are, measured so that
// anti-aliasing and shifts of a pixel do not count but missing, misplaced
// or much heavier shapes do.

#include <QImage>

namespace ruvelt::test {

struct Likeness {
    // Normalised correlation of the two drawings' grey levels after each is
    // averaged over 3 x 3 blocks and blurred once more over 3 x 3 of those:
    // 1 for the same drawing, near 0 for unrelated ones.
    double correlation = 0;
    // The drawing's ink (how far it is from white, summed) over the
    // reference's: 1 for the same weight of lines and fills.
    double inkRatio = 0;
};

Likeness Compare(const QImage& drawing, const QImage& reference);

// How much of the picture differs from white; 0 for a blank one.
double Ink(const QImage& image);

} // namespace ruvelt::test
