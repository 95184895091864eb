/*
 * Maps colours to and from positions on a 15-colour gradient bar, steps along that bar by colour
 * places, and lays out items in wrapping rows. Positions are fractions from 0 to 1 of the bar,
 * with colour k at k/14. nearestGradientIndex snaps any colour to one of those places, and the
 * position functions build on it.
 */
#include "color_math.h"

#include <QPointF>
#include <algorithm>
#include <cmath>

namespace veltrim::ui {

const std::array<QRgb, 15>& gradientColors() {
    static const std::array<QRgb, 15> colors = {
        0xFF000000, 0xFF800000, 0xFFFF0000, 0xFFFF8000, 0xFFFFFF00,
        0xFF80FF00, 0xFF00FF00, 0xFF00FF80, 0xFF00FFFF, 0xFF0080FF,
        0xFF0000FF, 0xFF8000FF, 0xFFFF00FF, 0xFFFF80FF, 0xFFFFFFFF,
    };
    return colors;
}

int nearestGradientIndex(QRgb color) {
    const auto& colors = gradientColors();
    int bestIndex = 0;
    // No colour is this far from every entry (only black and white are this far apart), so some
    // index always replaces it; the strict < keeps the lowest index on a tie.
    int bestDistance = 3 * 255 * 255;
    for (int i = 0; i < static_cast<int>(colors.size()); ++i) {
        const int dr = qRed(colors[i]) - qRed(color);
        const int dg = qGreen(colors[i]) - qGreen(color);
        const int db = qBlue(colors[i]) - qBlue(color);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            bestIndex = i;
        }
    }
    return bestIndex;
}

double positionFromColor(QRgb color) {
    return nearestGradientIndex(color) / 14.0;
}

QRgb colorFromPosition(double position) {
    const auto& colors = gradientColors();
    const double a = std::clamp(position, 0.0, 1.0) * 14;
    const int k = static_cast<int>(std::floor(a));
    // Position 1 gives k = 14, which has no following colour to blend with, so the last colour is
    // returned directly.
    if (k >= 14) return 0xFFFFFFFF;
    const double t = a - k;
    auto channel = [t](int from, int to) {
        // Adding 0.5 before flooring rounds halves up: halfway from 0x80 to 0xFF gives 191.5,
        // which becomes 192.
        return static_cast<int>(std::floor(from + (to - from) * t + 0.5));
    };
    return qRgb(channel(qRed(colors[k]), qRed(colors[k + 1])),
                channel(qGreen(colors[k]), qGreen(colors[k + 1])),
                channel(qBlue(colors[k]), qBlue(colors[k + 1])));
}

double steppedGradientPosition(double position, int steps) {
    const double a = std::clamp(position, 0.0, 1.0) * 14;
    constexpr double kSlack = 1e-9;  // a thumb on a colour's place steps to the next one
    double k = a;
    // Stepping lands on colour places, not a fixed distance: a = 3.4 with +1 gives 4, and a = 3.0
    // gives 4 too. The slack makes an a that rounding left just under 3 count as 3. With steps ==
    // 0, a is kept unchanged.
    if (steps > 0) k = std::floor(a + kSlack) + steps;
    if (steps < 0) k = std::ceil(a - kSlack) + steps;
    return std::clamp(k, 0.0, 14.0) / 14;
}

WrapLayout wrapLayout(int count, double itemSize, double spacing, double runSpacing,
                      double maxWidth) {
    WrapLayout layout;
    double x = 0;
    double y = 0;
    for (int i = 0; i < count; ++i) {
        // The x > 0 test keeps at least one item per row, even when itemSize exceeds maxWidth.
        if (x > 0 && x + itemSize > maxWidth) {
            x = 0;
            y += itemSize + runSpacing;
        }
        layout.positions.emplace_back(x, y);
        layout.width = std::max(layout.width, x + itemSize);
        x += itemSize + spacing;
    }
    // With no items, the height stays 0 instead of one item's size.
    layout.height = count > 0 ? y + itemSize : 0;
    return layout;
}

}  // namespace veltrim::ui
