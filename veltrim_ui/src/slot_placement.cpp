/*
 * Treats any geometry the widget did not set itself as the slot, then widens the widget over it by
 * the overhang.
 */
#include "slot_placement.h"

#include <QWidget>

namespace veltrim::ui {

void SlotPlacement::geometryChanged(const QMargins& overhang) {
    if (_placing || _widget->geometry() == _placed) return;
    _slot = _widget->geometry();
    place(overhang);
}

void SlotPlacement::place(const QMargins& overhang) {
    if (_slot.isNull()) return;
    _placed = _slot.marginsAdded(overhang);
    if (_widget->geometry() == _placed) return;
    // Tells geometryChanged to ignore the move and resize events that this setGeometry raises, so
    // the widened rect is never taken as a new slot.
    _placing = true;
    _widget->setGeometry(_placed);
    _placing = false;
}

}  // namespace veltrim::ui
