/*
 * Pure geometry for the overlay panels, in window coordinates.
 */
#include "overlay_math.h"

#include <QSizeF>
#include <algorithm>

namespace veltrim::ui {

QRectF colorPanelRect(QPointF dotTopLeft, double panelHeight) {
    const double right = dotTopLeft.x() - kColorPanelGap;
    // With the dot at (300, 50) the panel spans x 184 to 296 from y 46.
    return QRectF(right - kColorPanelWidth, dotTopLeft.y() - kColorPanelGap, kColorPanelWidth,
                  panelHeight);
}

QRectF popupPanelRect(QSizeF window, QSizeF content, double padding, QSizeF inset) {
    // Clamping to 0 keeps a window narrower than twice the inset from giving a negative size.
    const double maxWidth = std::max(0.0, window.width() - 2 * inset.width());
    const double maxHeight = std::max(0.0, window.height() - 2 * inset.height());
    const double width = std::min(content.width() + 2 * padding, maxWidth);
    const double height = std::min(content.height() + 2 * padding, maxHeight);
    return QRectF((window.width() - width) / 2, (window.height() - height) / 2, width, height);
}

}  // namespace veltrim::ui
