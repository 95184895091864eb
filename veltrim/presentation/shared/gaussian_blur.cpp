#include "presentation/shared/gaussian_blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace veltrim {

std::vector<std::uint32_t> gaussianWeights(double sigma) {
    if (sigma <= 0) return {65536};
    const int radius = static_cast<int>(std::ceil(3.0 * sigma));
    std::vector<double> exact(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        exact[i + radius] = std::exp(-(i * i) / (2.0 * sigma * sigma));
        sum += exact[i + radius];
    }
    std::vector<std::uint32_t> weights(exact.size());
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < exact.size(); ++i) {
        weights[i] = static_cast<std::uint32_t>(std::lround(exact[i] / sum * 65536.0));
        total += weights[i];
    }
    // Rounding leaves the sum a few units off; the centre takes the difference, so a flat area
    // stays exactly flat.
    weights[radius] += 65536 - total;
    return weights;
}

namespace {

// One pass of the separable filter over 32-bit premultiplied pixels: out[i] = sum of w[k] *
// in[clamp(i + k - r)] for each of the four channels, rounded.
inline std::uint32_t convolve(const std::uint32_t* const* taps,
                              const std::vector<std::uint32_t>& weights) {
    std::uint32_t a = 0x8000, r = 0x8000, g = 0x8000, b = 0x8000;
    for (std::size_t k = 0; k < weights.size(); ++k) {
        const std::uint32_t pixel = *taps[k];
        const std::uint32_t w = weights[k];
        a += (pixel >> 24) * w;
        r += ((pixel >> 16) & 0xFF) * w;
        g += ((pixel >> 8) & 0xFF) * w;
        b += (pixel & 0xFF) * w;
    }
    return ((a >> 16) << 24) | ((r >> 16) << 16) | ((g >> 16) << 8) | (b >> 16);
}

}  // namespace

QImage gaussianBlur(const QImage& source, const QRect& area, double sigma) {
    if (area.isEmpty()) return {};
    QImage result(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (source.isNull()) {
        result.fill(Qt::transparent);
        return result;
    }
    const QImage image = source.format() == QImage::Format_ARGB32_Premultiplied
                             ? source
                             : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::vector<std::uint32_t> weights = gaussianWeights(sigma);
    const int radius = static_cast<int>(weights.size() / 2);
    const int lastX = image.width() - 1;
    const int lastY = image.height() - 1;
    auto pixelAt = [&](int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(image.constScanLine(std::clamp(y, 0, lastY))) +
               std::clamp(x, 0, lastX);
    };

    // Horizontal pass over the area's columns and the rows that the vertical pass will read.
    const int rows = area.height() + 2 * radius;
    std::vector<std::uint32_t> horizontal(static_cast<std::size_t>(rows) * area.width());
    std::vector<const std::uint32_t*> taps(weights.size());
    for (int row = 0; row < rows; ++row) {
        const int y = area.top() - radius + row;
        std::uint32_t* out = horizontal.data() + static_cast<std::size_t>(row) * area.width();
        for (int column = 0; column < area.width(); ++column) {
            const int x = area.left() + column;
            for (int k = 0; k < static_cast<int>(weights.size()); ++k) {
                taps[k] = pixelAt(x + k - radius, y);
            }
            out[column] = convolve(taps.data(), weights);
        }
    }

    // Vertical pass.
    for (int row = 0; row < area.height(); ++row) {
        auto* out = reinterpret_cast<std::uint32_t*>(result.scanLine(row));
        for (int column = 0; column < area.width(); ++column) {
            for (int k = 0; k < static_cast<int>(weights.size()); ++k) {
                taps[k] = horizontal.data() + static_cast<std::size_t>(row + k) * area.width() + column;
            }
            out[column] = convolve(taps.data(), weights);
        }
    }
    return result;
}

void addGrain(QImage& image) {
    std::uint32_t state = 0x2545F491u;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            // The sum of two uniform bytes less 255: -255 to 255, triangular; scaled to +-3.5 and
            // rounded half away from zero, so that the mean stays zero.
            const int noise = static_cast<int>((state >> 24) + ((state >> 16) & 0xFF)) - 255;
            const int delta = (noise * 7 + (noise >= 0 ? 255 : -255)) / 510;
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            line[x] = qRgba(std::clamp(qRed(pixel) + delta, 0, alpha),
                            std::clamp(qGreen(pixel) + delta, 0, alpha),
                            std::clamp(qBlue(pixel) + delta, 0, alpha), alpha);
        }
    }
}

}  // namespace veltrim
