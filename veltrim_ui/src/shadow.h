#pragma once

#include <QRectF>

class QPainter;

namespace veltrim::ui {

/// Paints a soft shadow under a rounded rectangle raised by `elevation` px; it spreads at most
/// about elevation * 1.5 px beyond the rectangle.
void paintElevationShadow(QPainter& painter, const QRectF& rect, double radius, double elevation);

/// How far paintElevationShadow reaches beyond the rectangle.
double shadowReach(double elevation);

}  // namespace veltrim::ui
