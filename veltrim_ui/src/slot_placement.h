#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace veltrim::ui {

/// Lets a control take the geometry its owner gives it (by a layout, setGeometry or resize) as
/// its slot, and enlarge itself beyond the slot by what it draws past the slot's edges (a thumb
/// at the end of a track), so that the slot is the track and nothing it draws is clipped.
/// The control calls geometryChanged() after each move or resize event and place() when its
/// overhang changes.
class SlotPlacement {
public:
    explicit SlotPlacement(QWidget* widget) : _widget(widget) {}

    /// After a move or resize: geometry that the control did not set itself is a new slot.
    void geometryChanged(const QMargins& overhang);
    /// Puts the widget over the slot plus the overhang.
    void place(const QMargins& overhang);

    /// The slot in parent coordinates; null until the owner gave one.
    QRect slot() const { return _slot; }

private:
    QWidget* _widget;
    QRect _slot;
    QRect _placed;
    bool _placing = false;
};

}  // namespace veltrim::ui
