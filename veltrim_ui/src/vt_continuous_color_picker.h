#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

#include "focus_ring.h"
#include "gesture_tracker.h"
#include "key_burst.h"
#include "slot_placement.h"

namespace veltrim::ui {

/// A gradient bar through 15 colours with a thumb; a press or the end of a horizontal drag
/// reports the colour under the thumb. Follows the owner's colour only when it changes.
///
/// The geometry an owner gives it is its slot: the bar spans the slot's width, and the slot is
/// 24 px high (the thumb's height, the bar centred in it); the thumb overhangs the slot's ends
/// by 12 px, for which the widget enlarges itself. A press counts only on the bar or the thumb
/// within the bar's length; elsewhere it goes on to the widget below (so a tap beside the bar in
/// a floating panel closes the panel instead of choosing the colour already shown).
///
/// Keyboard: Left and Right move the thumb to the next gradient colour, Home and End to the
/// ends, without reporting, like a drag; the burst's end (KeyBurst) reports the colour, and
/// Enter or Space report it at once.
class VTContinuousColorPicker : public QWidget {
public:
    /// Room for the thumb, which overhangs the bar by 12 px at the ends and 4 px above and below.
    static constexpr int kMarginX = 12;
    static constexpr int kMarginY = 4;
    static constexpr int kBarHeight = 16;

    explicit VTContinuousColorPicker(QRgb color = 0xFFFF0000, QWidget* parent = nullptr);

    /// Rebuild with the owner's colour: moves the thumb only when the colour differs.
    void setColor(QRgb color);
    /// Rebuild that shows the owner's colour whatever the user chose since.
    void showColor(QRgb color);
    void setOnSelect(std::function<void(QRgb)> onSelect) { _onSelect = std::move(onSelect); }

    QRgb currentColor() const { return _currentColor; }
    /// What a press at `position` (a fraction of the bar) does: the thumb goes there and the
    /// colour under it is reported (assistive technology chooses this way).
    void chooseAt(double position);
    /// Thumb position as a fraction of the bar's width.
    double position() const { return _position; }
    /// The gradient bar in widget coordinates.
    QRectF barRect() const;
    /// Slot height: the thumb's.
    static constexpr int kSlotHeight = kBarHeight + 2 * kMarginY;
    /// Where a press reports a colour: the bar, and the thumb within the bar's length.
    bool acceptsPressAt(QPointF position) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _computePositionFromColor();
    void _computeColorFromPosition();
    void _updatePosition(double x, double width);
    void handleGesture(const GestureTracker::Event& gesture);
    void report();
    QRectF thumbRect() const;

    QRgb _color;
    std::function<void(QRgb)> _onSelect;
    QRgb _currentColor;
    double _position = 0;
    double _dx = 0;
    bool _dxInitialized = false;
    GestureTracker _gesture{GestureTracker::Axis::horizontal};
    QTimer _pressTimer;
    KeyBurst _keyBurst{[this] { report(); }};
    SlotPlacement _placement{this};
    bool _pointerDown = false;
    FocusRing _focusRing;
};

}  // namespace veltrim::ui
