#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

#include "gesture_tracker.h"

namespace veltrim::ui {

/// A gradient bar through 15 colours with a thumb; a press or the end of a horizontal drag
/// reports the colour under the thumb. Follows the owner's colour only when it changes.
class VTContinuousColorPicker : public QWidget {
public:
    /// Room for the thumb, which overhangs the bar by 12 px at the ends and 4 px above and below.
    static constexpr int kMarginX = 12;
    static constexpr int kMarginY = 4;
    static constexpr int kBarHeight = 16;

    explicit VTContinuousColorPicker(QRgb color = 0xFFFF0000, QWidget* parent = nullptr);

    /// Rebuild with the owner's colour: moves the thumb only when the colour differs.
    void setColor(QRgb color);
    void setOnSelect(std::function<void(QRgb)> onSelect) { _onSelect = std::move(onSelect); }

    QRgb currentColor() const { return _currentColor; }
    /// Thumb position as a fraction of the bar's width.
    double position() const { return _position; }
    /// The gradient bar in widget coordinates.
    QRectF barRect() const;
    /// Widget width that gives a bar of the given width.
    static int widthForBar(int barWidth) { return barWidth + 2 * kMarginX; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _computePositionFromColor();
    void _computeColorFromPosition();
    void _updatePosition(double x, double width);
    void handleGesture(const GestureTracker::Event& gesture);

    QRgb _color;
    std::function<void(QRgb)> _onSelect;
    QRgb _currentColor;
    double _position = 0;
    double _dx = 0;
    bool _dxInitialized = false;
    GestureTracker _gesture{GestureTracker::Axis::horizontal};
    QTimer _pressTimer;
};

}  // namespace veltrim::ui
