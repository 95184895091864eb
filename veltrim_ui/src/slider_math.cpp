/*
 * Holds the arithmetic sliders share: mapping between values and track fractions, keyboard steps,
 * and the placement of thumb, fill, labels and margins. computeSliderProperties derives the sorted
 * list, its ends and the clamped value once, and every mapping reads that struct; vertical
 * fractions count from the top, where the largest value sits. Geometry is relative to the track's
 * top-left corner.
 */
#include "slider_math.h"

#include <algorithm>
#include <cmath>

namespace veltrim::ui {

namespace {
double identity(double x) {
    return x;
}
}  // namespace

SliderProperties computeSliderProperties(SliderAxis axis, const std::vector<double>& values,
                                         std::optional<double> initialValue,
                                         const ScaleTransform& scaleTransform) {
    SliderProperties p;
    p.isVertical = axis == SliderAxis::vertical;
    p.sortedValues = values;
    if (p.isVertical) {
        std::sort(p.sortedValues.begin(), p.sortedValues.end(), std::greater<>());
    } else {
        std::sort(p.sortedValues.begin(), p.sortedValues.end());
    }
    if (p.sortedValues.empty()) {
        // Nothing to choose from: keep whatever the owner shows, with an empty range.
        p.min = p.max = initialValue.value_or(0);
    } else if (p.isVertical) {
        p.min = p.sortedValues.back();
        p.max = p.sortedValues.front();
    } else {
        p.min = p.sortedValues.front();
        p.max = p.sortedValues.back();
    }
    p.range = p.max - p.min;
    // Outside the ends the value is pulled in, e.g. 120 with values 10 to 100 becomes 100; between
    // entries it stays.
    p.currentValue = std::clamp(initialValue.value_or(p.min), p.min, p.max);
    p.scaleTransform = scaleTransform ? scaleTransform : ScaleTransform(identity);
    return p;
}

double valueFraction(const SliderProperties& p, double value) {
    // A single distinct value leaves no range to divide by; it sits at the start.
    if (p.range <= 0) return 0;
    return (value - p.min) / p.range;
}

double dxPercentageForValue(const SliderProperties& p, double value) {
    const double s = p.scaleTransform(valueFraction(p, value));
    // With values 0 to 100 and no scaling, 75 on a vertical slider gives 0.25.
    return p.isVertical ? 1 - s : s;
}

double computeCurrentValue(const SliderProperties& p, double dxPercentage) {
    if (p.sortedValues.empty()) return p.currentValue;
    const double t = p.scaleTransform(dxPercentage);
    return nearestSliderValue(p, p.isVertical ? p.max - t * p.range : p.min + t * p.range);
}

double nearestSliderValue(const SliderProperties& p, double raw) {
    if (p.sortedValues.empty()) return p.currentValue;
    double current = p.sortedValues.back();
    // Bounding by range, a raw value farther than that from every entry keeps the last entry.
    double best = p.range;
    for (double element : p.sortedValues) {
        const double distance = std::abs(element - raw);
        if (distance < best) {
            current = element;
            best = distance;
        }
    }
    return current;
}

double steppedValue(const SliderProperties& p, double current, int steps) {
    std::vector<double> ascending = p.sortedValues;
    std::sort(ascending.begin(), ascending.end());
    ascending.erase(std::unique(ascending.begin(), ascending.end()), ascending.end());
    if (ascending.empty() || steps == 0) return current;
    double value = current;
    if (steps > 0) {
        // upper_bound starts above current, so with 10, 20, 30 and current 15, +1 gives 20 and +5
        // stops at 30.
        auto it = std::upper_bound(ascending.begin(), ascending.end(), value);
        for (int i = 0; i < steps && it != ascending.end(); ++i, ++it) value = *it;
    } else {
        auto it = std::lower_bound(ascending.begin(), ascending.end(), value);
        // lower_bound, then the decrement, gives the last entry below current: from 15 or 20, -1
        // gives 10.
        for (int i = 0; i > steps && it != ascending.begin(); --i) value = *--it;
    }
    return value;
}

bool sliderLabelOnTrack(double trackFraction, double length) {
    if (!std::isfinite(trackFraction)) return false;
    // The reach as a fraction: a 200 px track accepts -0.04 to 1.04; without a length, only 0 to
    // 1.
    const double reach = length > 0 ? kSliderLabelReach / length : 0;
    return trackFraction >= -reach && trackFraction <= 1 + reach;
}

double log50() {
    static const double value = std::log(50.0);
    return value;
}

double logScaleTransform(double x) {
    return std::log(49 * x + 1) / log50();
}

QString sliderNumberText(double value) {
    // Whole numbers print without a decimal point; the 1e15 bound keeps the cast to long long from
    // overflowing.
    if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e15) {
        return QString::number(static_cast<long long>(value));
    }
    return QString::number(value, 'g', 15);
}

SliderMargins sliderMargins(bool isVertical, bool showLabels, int longestLabelChars,
                            int longestValueChars) {
    const double half = kSliderThumbSize / 2;
    const double overhang = (kSliderThumbSize - kSliderTrackThickness) / 2;
    SliderMargins m;
    if (!isVertical) {
        // End labels are centred on the ends: 7 characters need 28 px beside the track, more than
        // the thumb's 12.
        const double labelHalf = showLabels ? longestLabelChars * kSliderCharWidth / 2 : 0;
        m.left = m.right = std::max(half, labelHalf);
        m.top = overhang;
        m.bottom = showLabels ? 20 : overhang;
        return m;
    }
    m.top = half;
    m.bottom = 24;  // the value text ends 24 px below the track
    m.left = 8;     // the value text starts 8 px left of the track
    // How far the value text, starting 8 px left of the track, extends past its right side: 5
    // characters give 16 px.
    const double valueRight = longestValueChars * kSliderCharWidth - 8 - kSliderTrackThickness;
    const double labelRight =
        showLabels ? 24 + longestLabelChars * kSliderCharWidth - kSliderTrackThickness : 0;
    m.right = std::max({overhang, valueRight, labelRight});
    return m;
}

SliderMargins sliderOverhang(const SliderMargins& margins, bool isVertical) {
    SliderMargins along;
    if (isVertical) {
        along.top = margins.top;
        along.bottom = margins.bottom;
    } else {
        along.left = margins.left;
        along.right = margins.right;
    }
    return along;
}

QRectF sliderThumbRect(bool isVertical, double dxPercentage, double length) {
    // Thumb centred on the fraction's point, 4 px beyond the track across it: 0.5 on 200 px spans
    // 88 to 112.
    const double edge = dxPercentage * length - kSliderThumbSize / 2;
    const double across = -(kSliderThumbSize - kSliderTrackThickness) / 2;
    return isVertical ? QRectF(across, edge, kSliderThumbSize, kSliderThumbSize)
                      : QRectF(edge, across, kSliderThumbSize, kSliderThumbSize);
}

QRectF sliderFillRect(bool isVertical, double dxPercentage, double length) {
    if (!isVertical) return QRectF(0, 0, dxPercentage * length, kSliderTrackThickness);
    // Fill runs from the thumb to the bottom: 0.25 on 200 px fills y 50 to 200.
    const double filled = (1 - dxPercentage) * length;
    return QRectF(0, length - filled, kSliderTrackThickness, filled);
}

QPointF sliderLabelTopLeft(bool isVertical, double trackFraction, double length, int chars,
                           double lineHeight) {
    if (!isVertical) {
        // Bottom edge 20 px below the track, centred on an assumed 8 px per character.
        return {trackFraction * length - 4.0 * chars, kSliderTrackThickness + 20 - lineHeight};
    }
    // Bottom edge at (1 - trackFraction) of the length, so fraction 0 sits at the track's bottom.
    return {24, length - trackFraction * length - lineHeight};
}

QPointF sliderValueTextTopLeft(double length, double lineHeight) {
    return {-8, length + 24 - lineHeight};
}

}  // namespace veltrim::ui
