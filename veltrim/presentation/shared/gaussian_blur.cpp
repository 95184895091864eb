#include "presentation/shared/gaussian_blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// The image averaged in blocks of `factor` x `factor` pixels (the last ones filled out with the
// edge pixels), in ARGB32 premultiplied.
QImage averagedBlocks(const QImage& image, int factor) {
    const int width = image.width();
    const int lastY = image.height() - 1;
    QImage reduced((width + factor - 1) / factor, (image.height() + factor - 1) / factor,
                   QImage::Format_ARGB32_Premultiplied);
    // Column sums over a block's rows, two 8-bit channels in the 16-bit halves of a word (at most
    // 255 * factor each, which the factor's bound keeps below 2^16).
    std::vector<std::uint32_t> redBlue(width), alphaGreen(width);
    const std::uint32_t area = static_cast<std::uint32_t>(factor * factor);
    for (int j = 0; j < reduced.height(); ++j) {
        std::fill(redBlue.begin(), redBlue.end(), 0);
        std::fill(alphaGreen.begin(), alphaGreen.end(), 0);
        for (int k = 0; k < factor; ++k) {
            const int y = std::min(j * factor + k, lastY);
            const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                redBlue[x] += line[x] & 0x00FF00FFu;
                alphaGreen[x] += (line[x] >> 8) & 0x00FF00FFu;
            }
        }
        auto* out = reinterpret_cast<std::uint32_t*>(reduced.scanLine(j));
        for (int i = 0; i < reduced.width(); ++i) {
            std::uint32_t sums[4] = {};  // alpha, red, green, blue
            for (int k = 0; k < factor; ++k) {
                const int x = std::min(i * factor + k, width - 1);
                sums[0] += alphaGreen[x] >> 16;
                sums[1] += redBlue[x] >> 16;
                sums[2] += alphaGreen[x] & 0xFFFF;
                sums[3] += redBlue[x] & 0xFFFF;
            }
            for (auto& sum : sums) sum = (sum + area / 2) / area;
            out[i] = (sums[0] << 24) | (sums[1] << 16) | (sums[2] << 8) | sums[3];
        }
    }
    return reduced;
}

// Where a source pixel lies between the reduced pixels: the two it is read from (clamped to the
// edges) and the second one's weight out of 256.
struct Between {
    int first;
    int second;
    std::uint32_t weight;
};

Between between(int position, int factor, int count) {
    // Reduced pixel i is the block from i * factor, centred on i * factor + (factor - 1) / 2.
    const int numerator = 2 * position - factor + 1;
    const int denominator = 2 * factor;
    const int first =
        numerator >= 0 ? numerator / denominator : -((-numerator + denominator - 1) / denominator);
    const int remainder = numerator - first * denominator;
    return {std::clamp(first, 0, count - 1), std::clamp(first + 1, 0, count - 1),
            static_cast<std::uint32_t>((remainder * 256 + factor) / denominator)};
}

}  // namespace

CoarseBlur::CoarseBlur(const QImage& source, double sigma) : _sigma(sigma) {
    if (source.isNull()) return;
    const bool direct = source.format() == QImage::Format_ARGB32_Premultiplied ||
                        source.format() == QImage::Format_RGB32;
    const QImage image =
        direct ? source : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Blocks of sigma / 2 leave a deviation of about two reduced pixels to blur with, which the
    // interpolation reads back within a level or two (blocks of 16 pixels at most).
    _factor = std::clamp(static_cast<int>(sigma / 2), 1, 16);
    // The averaging (a box of the factor's width) and the interpolation (a tent, varying with
    // the position inside a block) blur too; the Gaussian makes up the rest of the variance.
    double tent = 0;
    for (int k = 0; k < _factor; ++k) {
        const Between at = between(_factor + k, _factor, 3);  // the phases between two centres
        const double t = at.first == at.second ? 0 : at.weight / 256.0;
        tent += t * (1 - t);
    }
    const double variance =
        sigma * sigma - (_factor * _factor - 1) / 12.0 - tent / _factor * _factor * _factor;
    const double reducedSigma = std::sqrt(std::max(0.0, variance)) / _factor;
    const QImage reduced = _factor == 1 ? image : averagedBlocks(image, _factor);
    _reduced = gaussianBlur(reduced, reduced.rect(), reducedSigma);
}

QImage CoarseBlur::area(const QRect& area) const {
    if (area.isEmpty()) return {};
    QImage result(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (_reduced.isNull()) {
        result.fill(Qt::transparent);
        return result;
    }
    std::vector<Between> columns(area.width());
    for (int x = 0; x < area.width(); ++x) {
        columns[x] = between(area.left() + x, _factor, _reduced.width());
    }
    const int firstColumn = columns.front().first;
    const int lastColumn = columns.back().second;
    // One row of the reduced image interpolated between two of its rows, as lane words.
    std::vector<std::uint64_t> alphaGreenRow(lastColumn - firstColumn + 1);
    std::vector<std::uint64_t> redBlueRow(alphaGreenRow.size());
    for (int y = 0; y < area.height(); ++y) {
        const Between row = between(area.top() + y, _factor, _reduced.height());
        const auto* above =
            reinterpret_cast<const std::uint32_t*>(_reduced.constScanLine(row.first));
        const auto* below =
            reinterpret_cast<const std::uint32_t*>(_reduced.constScanLine(row.second));
        const std::uint64_t down = row.weight;
        const std::uint64_t up = 256 - row.weight;
        for (int i = firstColumn; i <= lastColumn; ++i) {
            alphaGreenRow[i - firstColumn] =
                up * alphaGreen(above[i]) + down * alphaGreen(below[i]);
            redBlueRow[i - firstColumn] = up * redBlue(above[i]) + down * redBlue(below[i]);
        }
        // Each lane now holds at most 255 * 256; weighed again by 256 it stays below 2^24.
        auto* out = reinterpret_cast<std::uint32_t*>(result.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            const Between& column = columns[x];
            const std::uint64_t right = column.weight;
            const std::uint64_t left = 256 - column.weight;
            const std::size_t first = column.first - firstColumn;
            const std::size_t second = column.second - firstColumn;
            out[x] = packed(kHalves + left * alphaGreenRow[first] + right * alphaGreenRow[second],
                            kHalves + left * redBlueRow[first] + right * redBlueRow[second]);
        }
    }
    return result;
}

namespace {

// The grain's offsets, one a pixel, for kGrainPeriod pixels: triangular noise from a linear
// congruential sequence, scaled to +-3.5 and rounded half away from zero, so the mean stays zero.
constexpr int kGrainPeriod = 1 << 16;

std::vector<std::int8_t> grainOffsets() {
    std::vector<std::int8_t> offsets(kGrainPeriod);
    std::uint32_t state = 0x2545F491u;
    for (auto& offset : offsets) {
        state = state * 1664525u + 1013904223u;
        // The sum of two uniform bytes less 255: -255 to 255.
        const int noise = static_cast<int>((state >> 24) + ((state >> 16) & 0xFF)) - 255;
        offset = static_cast<std::int8_t>((noise * 7 + (noise >= 0 ? 255 : -255)) / 510);
    }
    return offsets;
}

// The offset added to the three colour channels, each kept between 0 and the pixel's alpha.
inline QRgb grained(QRgb pixel, int offset) {
    const int alpha = qAlpha(pixel);
    return qRgba(std::clamp(qRed(pixel) + offset, 0, alpha),
                 std::clamp(qGreen(pixel) + offset, 0, alpha),
                 std::clamp(qBlue(pixel) + offset, 0, alpha), alpha);
}

}  // namespace

void addGrain(QImage& image) {
    if (image.isNull()) return;
    // Computed for each image (a few hundred thousand instructions), not kept.
    const std::vector<std::int8_t> offsets = grainOffsets();
    const int width = image.width();
    std::size_t next = 0;  // the offset of the next pixel, row after row
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        int x = 0;
        while (x < width) {
            if (next == offsets.size()) next = 0;
#if defined(__SSE2__)
            // Four pixels at a time: the offsets' positive and negative parts added and taken
            // with unsigned saturation, then each channel limited to its pixel's alpha. The
            // same result as grained().
            const __m128i zero = _mm_setzero_si128();
            const __m128i colours = _mm_set1_epi32(0x00FFFFFF);
            for (; x + 4 <= width && next + 4 <= offsets.size(); x += 4, next += 4) {
                std::int32_t four;
                std::memcpy(&four, offsets.data() + next, sizeof four);
                __m128i offset = _mm_cvtsi32_si128(four);
                offset = _mm_unpacklo_epi8(offset, offset);
                offset = _mm_and_si128(_mm_unpacklo_epi16(offset, offset), colours);
                const __m128i negative = _mm_cmpgt_epi8(zero, offset);
                const __m128i up = _mm_andnot_si128(negative, offset);
                const __m128i down = _mm_and_si128(negative, _mm_sub_epi8(zero, offset));
                auto* at = reinterpret_cast<__m128i*>(line + x);
                const __m128i pixels = _mm_subs_epu8(_mm_adds_epu8(_mm_loadu_si128(at), up), down);
                __m128i alpha = _mm_srli_epi32(pixels, 24);
                alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 8));
                alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
                _mm_storeu_si128(at, _mm_min_epu8(pixels, alpha));
            }
#endif
            // The row's last pixels, and those before the offsets start again.
            if (x < width && next < offsets.size()) {
                line[x] = grained(line[x], offsets[next]);
                ++x;
                ++next;
            }
        }
    }
}

}  // namespace veltrim
