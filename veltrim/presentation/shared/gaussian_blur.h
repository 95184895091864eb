#pragma once

#include <QImage>
#include <QRect>
#include <vector>

namespace veltrim {

// Integer weights of a sampled Gaussian of standard deviation `sigma`, 2r + 1 of them for the
// radius r = ceil(3 sigma), summing to exactly 65536. Sigma 0 gives the single weight 65536.
std::vector<std::uint32_t> gaussianWeights(double sigma);

// The part `area` of `source` blurred with a Gaussian of standard deviation `sigma` in both
// directions, reading the pixels around the area from the source and repeating the source's edge
// pixels beyond its borders. The result has the area's size, in ARGB32 premultiplied. Only the
// area and a band of the kernel's radius around it are read, so a small panel over a large image
// costs little.
QImage gaussianBlur(const QImage& source, const QRect& area, double sigma);

// Adds a faint, fixed grain to an opaque ARGB32 (premultiplied or not) image: triangular noise of
// about 1.4 levels standard deviation, at most 4, the same for the three channels, centred on
// zero, the same sequence every time. Dark gradients stored in 8 bits per channel step by a level
// every few dozen pixels, which shows as bands; the grain hides the steps.
void addGrain(QImage& image);

}  // namespace veltrim
