#pragma once

#include <QPointF>
#include <QRgb>
#include <array>
#include <vector>

namespace veltrim::ui {

/// The 15 colours of the continuous picker's gradient, left to right.
const std::array<QRgb, 15>& gradientColors();

/// Index of the gradient colour nearest to a colour (squared RGB distance, alpha ignored);
/// the lowest index wins a tie.
int nearestGradientIndex(QRgb color);

/// The thumb position, as a fraction of the bar, of the gradient colour nearest to a colour.
double positionFromColor(QRgb color);

/// The opaque colour of the gradient at a fraction of the bar; channels rounded half up.
QRgb colorFromPosition(double position);

/// The thumb position `steps` gradient colours to the right (positive) or left of `position`,
/// landing on the colours' places k/14; stops at the ends. Keyboard steps use it.
double steppedGradientPosition(double position, int steps);

/// Top-left corners of items laid out in rows that wrap within maxWidth; rows start at the left.
struct WrapLayout {
    std::vector<QPointF> positions;
    double width = 0;   // widest row
    double height = 0;  // all rows
};
WrapLayout wrapLayout(int count, double itemSize, double spacing, double runSpacing,
                      double maxWidth);

}  // namespace veltrim::ui
