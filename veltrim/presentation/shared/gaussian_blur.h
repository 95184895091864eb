#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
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

// The whole of an image blurred with a Gaussian of standard deviation `sigma`, for any number of
// areas to be cut from it. A blur this wide keeps no detail finer than a few pixels, so the image
// is averaged in blocks of about sigma / 2 pixels, that small image is blurred (gaussianBlur, with
// the deviation the averaging and the reading back leave to it) and each area is read back from
// it with bilinear interpolation: on images like the backgrounds within a level of gaussianBlur()
// of the same area (a few levels across hard edges), at a small part of its cost, and a 1400 x 800
// image is held in some 300 KiB. Beyond the image's borders its edge blocks are repeated (the edge
// pixels in gaussianBlur()).
class CoarseBlur {
public:
    CoarseBlur() = default;
    CoarseBlur(const QImage& source, double sigma);

    bool isNull() const { return _reduced.isNull(); }
    double sigma() const { return _sigma; }
    // The side of the averaged blocks, in the source's pixels (1 for a small deviation: exact).
    int factor() const { return _factor; }
    // `area` (in the source's pixels) of the blurred image, in ARGB32 premultiplied.
    QImage area(const QRect& area) const;

private:
    QImage _reduced;
    int _factor = 1;
    double _sigma = 0;
};

// Adds a faint, fixed grain to an opaque ARGB32 (premultiplied or not) image: triangular noise of
// about 1.4 levels standard deviation, at most 4, the same for the three channels, centred on
// zero, the same sequence every time (it repeats after 65,536 pixels, unseen at this strength).
// Dark gradients stored in 8 bits per channel step by a level
// every few dozen pixels, which shows as bands; the grain hides the steps.
void addGrain(QImage& image);

}  // namespace veltrim
