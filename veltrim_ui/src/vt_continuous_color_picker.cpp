#include "vt_continuous_color_picker.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include "color_math.h"
#include "palette.h"

namespace veltrim::ui {

VTContinuousColorPicker::VTContinuousColorPicker(QRgb color, QWidget* parent)
    : QWidget(parent), _color(color), _currentColor(color) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _pressTimer.setSingleShot(true);
    _pressTimer.setInterval(GestureTracker::kPressTimeoutMs);
    connect(&_pressTimer, &QTimer::timeout, this,
            [this] { handleGesture(_gesture.pressDeadline()); });
    _computePositionFromColor();
}

void VTContinuousColorPicker::setColor(QRgb color) {
    if (color == _color) return;
    _color = color;
    _currentColor = color;
    _computePositionFromColor();
    update();
}

void VTContinuousColorPicker::_computePositionFromColor() {
    _position = positionFromColor(_currentColor);
}

void VTContinuousColorPicker::_computeColorFromPosition() {
    _currentColor = colorFromPosition(_position);
}

void VTContinuousColorPicker::_updatePosition(double x, double width) {
    if (width <= 0 || x < 0 || x > width) return;
    _dx = x;
    _position = x / width;
    _computeColorFromPosition();
    update();
}

QRectF VTContinuousColorPicker::barRect() const {
    return QRectF(kMarginX, kMarginY, std::max(0, width() - 2 * kMarginX), kBarHeight);
}

QSize VTContinuousColorPicker::sizeHint() const {
    return {widthForBar(256), kBarHeight + 2 * kMarginY};
}

QSize VTContinuousColorPicker::minimumSizeHint() const {
    return {widthForBar(32), kBarHeight + 2 * kMarginY};
}

void VTContinuousColorPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect();
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    const auto& colors = gradientColors();
    for (std::size_t k = 0; k < colors.size(); ++k) {
        gradient.setColorAt(k / 14.0, QColor::fromRgba(colors[k]));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(bar, 8, 8);

    // A 4 px border inside the thumb's 24 px circle.
    const QRectF thumb(bar.left() + _position * bar.width() - 12, bar.top() - 4, 24, 24);
    painter.setBrush(QColor::fromRgba(_currentColor));
    painter.drawEllipse(thumb);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette::color(palette::kField), 4));
    painter.drawEllipse(thumb.adjusted(2, 2, -2, -2));
}

void VTContinuousColorPicker::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    handleGesture(_gesture.pointerDown(event->position()));
    _pressTimer.start();
    event->accept();
}

void VTContinuousColorPicker::mouseMoveEvent(QMouseEvent* event) {
    handleGesture(_gesture.pointerMove(event->position()));
}

void VTContinuousColorPicker::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    _pressTimer.stop();
    handleGesture(_gesture.pointerUp(event->position()));
}

void VTContinuousColorPicker::handleGesture(const GestureTracker::Event& gesture) {
    using Kind = GestureTracker::Event::Kind;
    switch (gesture.kind) {
        case Kind::press:
            _updatePosition(gesture.position.x() - barRect().left(), barRect().width());
            if (_onSelect) _onSelect(_currentColor);
            break;
        case Kind::dragUpdate: {
            _pressTimer.stop();
            const double width = barRect().width();
            if (!_dxInitialized) {
                _dx = _position * width;
                _dxInitialized = true;
            }
            _updatePosition(_dx + gesture.delta, width);
            break;
        }
        case Kind::dragEnd:
            if (_onSelect) _onSelect(_currentColor);
            break;
        case Kind::none:
            break;
    }
}

}  // namespace veltrim::ui
