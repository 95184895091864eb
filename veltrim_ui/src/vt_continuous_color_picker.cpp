/*
 * A horizontal gradient bar with a thumb, where _position (0..1 along the bar) and _currentColor
 * are kept in step through the colour-math conversions. _color is the owner's last value and
 * _currentColor is what is shown or chosen. Pointer input goes through the gesture tracker into
 * handleGesture, which reports on a press or at the end of a drag. Arrow, Home and End keys move
 * the thumb without reporting, the key burst reports later, and Enter or Space report at once.
 * Slot placement widens the widget by the bar margins, so the bar spans exactly the slot it is
 * given.
 */
#include "vt_continuous_color_picker.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "accessibility.h"
#include "callback_guard.h"
#include "color_math.h"
#include "palette.h"

namespace veltrim::ui {

VTContinuousColorPicker::VTContinuousColorPicker(QRgb color, QWidget* parent)
    : QWidget(parent), _color(color), _currentColor(color) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _pressTimer.setSingleShot(true);
    _pressTimer.setInterval(GestureTracker::kPressTimeoutMs);
    connect(&_pressTimer, &QTimer::timeout, this,
            [this] { handleGesture(_gesture.pressDeadline()); });
    _computePositionFromColor();
}

void VTContinuousColorPicker::setColor(QRgb color) {
    // Compares with the owner's previous value, not with _currentColor, so a user's choice made
    // since then survives a rebuild with the same colour.
    if (color == _color) return;
    showColor(color);
}

void VTContinuousColorPicker::showColor(QRgb color) {
    _color = color;
    _currentColor = color;
    _computePositionFromColor();
    update();
    notifyAccessibleValue(this);
}

void VTContinuousColorPicker::chooseAt(double position) {
    _keyBurst.finish();
    // Out-of-range fractions are pinned, so chooseAt(1.4) puts the thumb at the end of the bar.
    _position = std::clamp(position, 0.0, 1.0);
    _computeColorFromPosition();
    update();
    report();
}

void VTContinuousColorPicker::_computePositionFromColor() {
    _position = positionFromColor(_currentColor);
}

void VTContinuousColorPicker::_computeColorFromPosition() {
    _currentColor = colorFromPosition(_position);
}

void VTContinuousColorPicker::_updatePosition(double x, double width) {
    // Off-bar positions are dropped rather than pinned: with a 200 px bar, x = 250 leaves the
    // thumb where it last was inside the bar.
    if (width <= 0 || x < 0 || x > width) return;
    // Keeps the pixel offset as the base for later drag deltas.
    _dx = x;
    _position = x / width;
    _computeColorFromPosition();
    update();
}

QRectF VTContinuousColorPicker::barRect() const {
    // The bar is inset by the margin on each side. A 200 px slot becomes a 224 px widget, so the
    // bar runs from x 12 to 212; the width is floored at 0 for widgets narrower than 24 px.
    return QRectF(kMarginX, kMarginY, std::max(0, width() - 2 * kMarginX), kBarHeight);
}

QRectF VTContinuousColorPicker::thumbRect() const {
    const QRectF bar = barRect();
    // The thumb is a 24 px square centred on the position and starting 4 px above the bar, so it
    // fills y 0..24 of the slot.
    return {bar.left() + _position * bar.width() - 12, bar.top() - 4, 24, 24};
}

bool VTContinuousColorPicker::acceptsPressAt(QPointF position) const {
    const QRectF bar = barRect();
    // Presses beyond the bar's ends are refused even inside the thumb circle, so the overhanging
    // half of an end thumb never chooses.
    if (position.x() < bar.left() || position.x() > bar.right()) return false;
    if (bar.contains(position)) return true;
    const QPointF fromCentre = position - thumbRect().center();
    // Otherwise the press must fall within 12 px of the thumb's centre; comparing squared
    // distances avoids a square root.
    return QPointF::dotProduct(fromCentre, fromCentre) <= 12.0 * 12.0;
}

QSize VTContinuousColorPicker::sizeHint() const {
    return {256, kSlotHeight};
}

QSize VTContinuousColorPicker::minimumSizeHint() const {
    return {32, kSlotHeight};
}

bool VTContinuousColorPicker::event(QEvent* event) {
    const bool moved = event->type() == QEvent::Move || event->type() == QEvent::Resize;
    const bool result = QWidget::event(event);
    // Runs after the base class has handled the event. The vertical margin is 0 because the slot
    // height already holds the thumb's vertical room.
    if (moved) _placement.geometryChanged(QMargins(kMarginX, 0, kMarginX, 0));
    return result;
}

void VTContinuousColorPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect();
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    const auto& colors = gradientColors();
    for (std::size_t k = 0; k < colors.size(); ++k) {
        // Colour k sits at k/14 along the bar, so fifteen colours run evenly from 0 to 1.
        gradient.setColorAt(k / 14.0, QColor::fromRgba(colors[k]));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(bar, 8, 8);

    // A 4 px border inside the thumb's 24 px circle; white while the picker has the focus.
    const QRectF thumb = thumbRect();
    painter.setBrush(QColor::fromRgba(_currentColor));
    painter.drawEllipse(thumb);
    painter.setBrush(Qt::NoBrush);
    const bool ring = _focusRing.shown(this);
    painter.setPen(QPen(palette::color(ring ? palette::kWhite : palette::kField), ring ? 3 : 4));
    // With the focus, a 3 px white pen inset 1.5 is used, otherwise a 4 px field-coloured pen
    // inset 2; either way the stroke's outer edge lies on the thumb's edge.
    painter.drawEllipse(ring ? thumb.adjusted(1.5, 1.5, -1.5, -1.5) : thumb.adjusted(2, 2, -2, -2));
}

void VTContinuousColorPicker::report() {
    notifyAccessibleValue(this);
    // Accessibility hears the new value before the owner's callback runs.
    invokeCallback(_onSelect, _currentColor);
}

void VTContinuousColorPicker::keyPressEvent(QKeyEvent* event) {
    double next = _position;
    switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Up:
            next = steppedGradientPosition(_position, 1);
            break;
        case Qt::Key_Left:
        case Qt::Key_Down:
            next = steppedGradientPosition(_position, -1);
            break;
        case Qt::Key_Home:
            next = 0;
            break;
        case Qt::Key_End:
            next = 1;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            event->accept();
            // Held Enter or Space is accepted but reports only on the first press.
            if (event->isAutoRepeat()) return;
            _keyBurst.finish();
            report();
            return;
        default:
            // Other keys go to the base class, so the panel around the picker can receive Escape.
            return QWidget::keyPressEvent(event);
    }
    event->accept();
    // Only the moving keys reach this point; the keys handled above have already returned.
    _focusRing.keyUsed();
    // Like a drag update: the thumb moves, nothing is reported until the burst ends.
    _keyBurst.step();
    _position = next;
    _computeColorFromPosition();
    update();
}

void VTContinuousColorPicker::keyReleaseEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Left:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            event->accept();
            // Releases of the moving keys go to the burst with their auto-repeat flag; the burst's
            // end is what reports the colour.
            _keyBurst.keyReleased(event->isAutoRepeat());
            return;
        default:
            return QWidget::keyReleaseEvent(event);
    }
}

void VTContinuousColorPicker::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    _focusRing.focusIn(event);
    update();
}

void VTContinuousColorPicker::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    _focusRing.focusOut(event);
    // Losing the focus closes any open key burst.
    _keyBurst.finish();
    update();
}

void VTContinuousColorPicker::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !acceptsPressAt(event->position())) {
        // Beside the bar: not a choice; the widget below (a panel, a page) takes the press.
        return event->ignore();
    }
    _keyBurst.finish();
    _focusRing.pointerUsed();
    _pointerDown = true;
    handleGesture(_gesture.pointerDown(event->position()));
    // The timer is started after the press has been handled, so its deadline counts from this
    // press.
    _pressTimer.start();
    event->accept();
}

void VTContinuousColorPicker::mouseMoveEvent(QMouseEvent* event) {
    // Moves without an accepted press are not ours and are passed on.
    if (!_pointerDown) return event->ignore();
    handleGesture(_gesture.pointerMove(event->position()));
}

void VTContinuousColorPicker::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !_pointerDown) return QWidget::mouseReleaseEvent(event);
    _pointerDown = false;
    _pressTimer.stop();
    handleGesture(_gesture.pointerUp(event->position()));
}

void VTContinuousColorPicker::handleGesture(const GestureTracker::Event& gesture) {
    using Kind = GestureTracker::Event::Kind;
    switch (gesture.kind) {
        case Kind::press:
            // The press position is turned into an offset from the bar's left edge and reported at
            // once, without waiting for a drag.
            _updatePosition(gesture.position.x() - barRect().left(), barRect().width());
            report();
            break;
        case Kind::dragUpdate: {
            // A drag cancels the pending press deadline.
            _pressTimer.stop();
            const double width = barRect().width();
            if (!_dxInitialized) {
                // Seeded only on the first drag update: with a 200 px bar at 0.5, _dx is 100, and
                // a delta of 10 gives x = 110, which is position 0.55.
                _dx = _position * width;
                _dxInitialized = true;
            }
            _updatePosition(_dx + gesture.delta, width);
            break;
        }
        case Kind::dragEnd:
            // A drag reports once, at its end, not on each update.
            report();
            break;
        case Kind::none:
            break;
    }
}

}  // namespace veltrim::ui
