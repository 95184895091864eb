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

// Two 8-bit channels of a pixel, 32 bits apart in one 64-bit word, so that one multiplication
// weighs both. Every lane stays below 2^24 (8-bit values, weights summing to 65536, the rounding
// half), so the lanes never carry into each other and the sums are exactly the per-channel ones.
inline std::uint64_t redBlue(std::uint32_t pixel) {
    return (static_cast<std::uint64_t>((pixel >> 16) & 0xFF) << 32) | (pixel & 0xFF);
}
inline std::uint64_t alphaGreen(std::uint32_t pixel) {
    return (static_cast<std::uint64_t>(pixel >> 24) << 32) | ((pixel >> 8) & 0xFF);
}

// Each lane starts at one half, so that dropping the 16 fraction bits rounds.
constexpr std::uint64_t kHalves = (std::uint64_t{0x8000} << 32) | 0x8000;

inline std::uint32_t packed(std::uint64_t alphaGreenSum, std::uint64_t redBlueSum) {
    const auto lane = [](std::uint64_t sum, int shift) {
        return static_cast<std::uint32_t>((sum >> shift) & 0xFFFFFFFF) >> 16;
    };
    return (lane(alphaGreenSum, 32) << 24) | (lane(redBlueSum, 32) << 16) |
           (lane(alphaGreenSum, 0) << 8) | lane(redBlueSum, 0);
}

// out[i] = sum of w[k] * in[i + k] over the 2r + 1 taps for both lane words, using the kernel's
// symmetry (w[k] == w[2r - k]) to halve the multiplications; `in` holds count + 2r entries.
void convolveRow(const std::uint64_t* alphaGreenIn, const std::uint64_t* redBlueIn, int count,
                 const std::vector<std::uint32_t>& weights, std::uint32_t* out) {
    const int radius = static_cast<int>(weights.size() / 2);
    const std::uint64_t centre = weights[radius];
    for (int i = 0; i < count; ++i) {
        const std::uint64_t* ag = alphaGreenIn + i;
        const std::uint64_t* rb = redBlueIn + i;
        std::uint64_t agSum = kHalves + centre * ag[radius];
        std::uint64_t rbSum = kHalves + centre * rb[radius];
        for (int k = 0; k < radius; ++k) {
            const std::uint64_t w = weights[k];
            agSum += w * (ag[k] + ag[2 * radius - k]);
            rbSum += w * (rb[k] + rb[2 * radius - k]);
        }
        out[i] = packed(agSum, rbSum);
    }
}

}  // namespace

QImage gaussianBlur(const QImage& source, const QRect& area, double sigma) {
    if (area.isEmpty()) return {};
    QImage result(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (source.isNull()) {
        result.fill(Qt::transparent);
        return result;
    }
    // Opaque RGB32 pixels are already premultiplied ARGB (alpha 0xFF): read them as they are.
    const bool direct = source.format() == QImage::Format_ARGB32_Premultiplied ||
                        source.format() == QImage::Format_RGB32;
    const QImage image =
        direct ? source : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::vector<std::uint32_t> weights = gaussianWeights(sigma);
    const int radius = static_cast<int>(weights.size() / 2);
    const std::uint64_t centre = weights[radius];
    const int lastX = image.width() - 1;
    const int lastY = image.height() - 1;
    const int rows = area.height() + 2 * radius;

    // In strips of columns, so that the lane words of the horizontal pass stay small (16 bytes a
    // pixel: a strip of the rows the vertical pass reads, not the whole area).
    constexpr int kStrip = 64;
    std::vector<int> columns(kStrip + 2 * radius);
    std::vector<std::uint64_t> alphaGreenIn(kStrip + 2 * radius), redBlueIn(kStrip + 2 * radius);
    std::vector<std::uint32_t> rowOut(kStrip);
    std::vector<std::uint64_t> alphaGreenRows(static_cast<std::size_t>(rows) * kStrip);
    std::vector<std::uint64_t> redBlueRows(static_cast<std::size_t>(rows) * kStrip);
    std::vector<std::uint64_t> alphaGreenSum(kStrip), redBlueSum(kStrip);
    for (int first = 0; first < area.width(); first += kStrip) {
        const int width = std::min(kStrip, area.width() - first);
        const int span = width + 2 * radius;
        // Source columns of the strip's horizontal pass, edge pixels repeated.
        for (int i = 0; i < span; ++i) {
            columns[i] = std::clamp(area.left() + first - radius + i, 0, lastX);
        }

        // Horizontal pass over the strip's columns and the rows that the vertical pass will
        // read, rounded to 8-bit channels as a pixel; kept as lane words for the vertical pass.
        for (int row = 0; row < rows; ++row) {
            const int y = std::clamp(area.top() - radius + row, 0, lastY);
            const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            for (int i = 0; i < span; ++i) {
                const std::uint32_t pixel = line[columns[i]];
                alphaGreenIn[i] = alphaGreen(pixel);
                redBlueIn[i] = redBlue(pixel);
            }
            convolveRow(alphaGreenIn.data(), redBlueIn.data(), width, weights, rowOut.data());
            const std::size_t offset = static_cast<std::size_t>(row) * kStrip;
            for (int i = 0; i < width; ++i) {
                alphaGreenRows[offset + i] = alphaGreen(rowOut[i]);
                redBlueRows[offset + i] = redBlue(rowOut[i]);
            }
        }

        // Vertical pass: each output row sums 2r + 1 rows of the horizontal pass, row by row.
        for (int row = 0; row < area.height(); ++row) {
            const auto rowAt = [&](const std::vector<std::uint64_t>& lanes, int k) {
                return lanes.data() + static_cast<std::size_t>(row + k) * kStrip;
            };
            const std::uint64_t* agCentre = rowAt(alphaGreenRows, radius);
            const std::uint64_t* rbCentre = rowAt(redBlueRows, radius);
            for (int i = 0; i < width; ++i) {
                alphaGreenSum[i] = kHalves + centre * agCentre[i];
                redBlueSum[i] = kHalves + centre * rbCentre[i];
            }
            for (int k = 0; k < radius; ++k) {
                const std::uint64_t w = weights[k];
                const std::uint64_t* agAbove = rowAt(alphaGreenRows, k);
                const std::uint64_t* agBelow = rowAt(alphaGreenRows, 2 * radius - k);
                const std::uint64_t* rbAbove = rowAt(redBlueRows, k);
                const std::uint64_t* rbBelow = rowAt(redBlueRows, 2 * radius - k);
                for (int i = 0; i < width; ++i) {
                    alphaGreenSum[i] += w * (agAbove[i] + agBelow[i]);
                    redBlueSum[i] += w * (rbAbove[i] + rbBelow[i]);
                }
            }
            auto* out = reinterpret_cast<std::uint32_t*>(result.scanLine(row)) + first;
            for (int i = 0; i < width; ++i) out[i] = packed(alphaGreenSum[i], redBlueSum[i]);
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
