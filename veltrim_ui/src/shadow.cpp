/*
 * Fakes a blurred shadow with nested rounded rectangles of translucent black, shifted down by a
 * quarter of the elevation.
 */
#include "shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace veltrim::ui {

double shadowReach(double elevation) {
    return std::ceil(elevation * 1.5);
}

void paintElevationShadow(QPainter& painter, const QRectF& rect, double radius, double elevation) {
    if (elevation <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // One ring per 1.5 px of reach: elevation 4 gives reach 6 and 4 rings.
    const int steps = static_cast<int>(shadowReach(elevation) / 1.5);
    const QRectF shifted = rect.translated(0, elevation / 4);
    // Rings of falling opacity approximate a blurred shadow without an offscreen pass.
    for (int i = steps; i >= 1; --i) {
        const double spread = i * 1.5 - elevation / 4;
        // With 4 rings the alphas run 5, 9, 13, 17 from outside in, and the overlaps darken the
        // centre further.
        const int alpha = static_cast<int>(60.0 * (steps - i + 1) / (steps * steps)) + 2;
        painter.setBrush(QColor(0, 0, 0, alpha));
        painter.drawRoundedRect(shifted.adjusted(-spread, -spread, spread, spread), radius + spread,
                                radius + spread);
    }
    painter.restore();
}

}  // namespace veltrim::ui
