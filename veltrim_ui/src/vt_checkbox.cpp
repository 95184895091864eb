/*
 * A 16 px check box that paints a filled accent box with a check mark when on and a muted outline
 * when off. A white ring is added whenever the focus ring says it should show. A left press
 * followed by a release inside the box flips the value, and so does a non-repeated Space. The flip
 * runs through toggle(), which repaints, notifies accessibility and then calls the owner's
 * callback. setValue changes the value without calling back.
 */
#include "vt_checkbox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "accessibility.h"
#include "callback_guard.h"
#include "palette.h"

namespace veltrim::ui {

VTCheckbox::VTCheckbox(bool value, QWidget* parent) : QWidget(parent), _value(value) {
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void VTCheckbox::setValue(bool value) {
    // Unlike toggle(), this never calls the on-changed callback, so an owner's rebuild is not
    // echoed back; an unchanged value also skips the repaint and the accessibility notice.
    if (value == _value) return;
    _value = value;
    update();
    notifyAccessibleState(this);
}

void VTCheckbox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_value) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette::color(palette::kAccent));
        painter.drawRoundedRect(QRectF(0, 0, kSize, kSize), 4, 4);
        // A 12 px check mark centred in the box.
        QPainterPath check;
        // Points are fractions of a 12 px box offset by 2, so the mark stays within 2..14 of the
        // 16 px widget; for example, the first point is (3.8, 8.24).
        check.moveTo(2 + 12 * 0.15, 2 + 12 * 0.52);
        check.lineTo(2 + 12 * 0.40, 2 + 12 * 0.76);
        check.lineTo(2 + 12 * 0.86, 2 + 12 * 0.26);
        QPen pen(palette::color(palette::kWhite), 1.8);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(check);
    } else {
        painter.setPen(QPen(palette::color(palette::kMuted), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset puts the 1 px stroke on whole pixels and keeps it inside the
        // widget.
        painter.drawRoundedRect(QRectF(0.5, 0.5, kSize - 1, kSize - 1), 4, 4);
    }
    if (_focusRing.shown(this)) {
        // Keyboard focus: a white edge on the box.
        painter.setPen(QPen(palette::color(palette::kWhite), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The inset of 0.75 is half the 1.5 px pen, so the ring's outer edge meets the widget's
        // edge.
        painter.drawRoundedRect(QRectF(0.75, 0.75, kSize - 1.5, kSize - 1.5), 4, 4);
    }
}

void VTCheckbox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    _focusRing.pointerUsed();
    _pressed = true;
    event->accept();
}

void VTCheckbox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // A release counts as a tap only after a left press on this box and only while the pointer is
    // still inside it, so dragging off the box before releasing cancels the tap.
    const bool tapped = _pressed && rect().contains(event->position().toPoint());
    _pressed = false;
    if (tapped) toggle();
}

void VTCheckbox::toggle() {
    _value = !_value;
    update();
    notifyAccessibleState(this);
    // The callback runs last, so it already sees the flipped value() and the scheduled repaint.
    invokeCallback(_onChanged, _value);
}

void VTCheckbox::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space) return QWidget::keyPressEvent(event);
    event->accept();
    _focusRing.keyUsed();
    // Auto-repeated Space presses are still accepted, so holding the key flips the box only once.
    if (!event->isAutoRepeat()) toggle();
}

void VTCheckbox::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    _focusRing.focusIn(event);
    // Repaints so the focus ring appears or disappears with the focus.
    update();
}

void VTCheckbox::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    _focusRing.focusOut(event);
    update();
}

}  // namespace veltrim::ui
