#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace veltrim {

// The screens' icons, drawn with QPainter (no icon font or SVG at run time).
enum class Icon {
    mouse,
    keyboard,
    headset,
    chevronRight,
    refresh,
    pencil,
    arrowUp,
    arrowDown,
    check,
    minimize,
    maximize,
    restore,
    close,
    // Chosen automatically (a bolt), the switching lock, adding an item.
    automatic,
    lock,
    plus,
};

// Draws `icon` centred in `box` (a square of the icon's size) in `color`.
void paintIcon(QPainter& painter, Icon icon, const QRectF& box, const QColor& color);

}  // namespace veltrim
