/*
 * Paints a clickable colour dot and turns left clicks, Space and Enter into calls of the owner's
 * tap callback through invokeCallback, so a throwing callback never escapes a Qt event handler.
 * The setters repaint only on a real change. Hover, selection and focus state decide which rings
 * paintEvent draws over the filled circle.
 */
#include "color_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "callback_guard.h"
#include "palette.h"

namespace veltrim::ui {

ColorBox::ColorBox(QRgb color, QWidget* parent) : QWidget(parent), _color(color) {
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void ColorBox::tap() {
    invokeCallback(_onTap);
}

void ColorBox::setColor(QRgb color) {
    if (_color == color) return;
    _color = color;
    update();
}

void ColorBox::setSelected(bool selected) {
    if (_isSelected == selected) return;
    _isSelected = selected;
    update();
}

void ColorBox::setFocusMarked(bool marked) {
    if (_focusMarked == marked) return;
    _focusMarked = marked;
    update();
}

void ColorBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(_color));
    painter.drawEllipse(QRectF(0, 0, kSize, kSize));
    if (showsRing()) {
        // The ring lies inside the dot's edge, as a border would.
        QPen ring(palette::color(palette::kField), 4);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        // A 4 px pen is centred on its path, so an ellipse inset by 2 px paints the band from the
        // edge to 4 px in.
        painter.drawEllipse(QRectF(2, 2, kSize - 4, kSize - 4));
    }
    if (showsFocusRing()) {
        painter.setPen(QPen(palette::color(palette::kWhite), 2));
        painter.setBrush(Qt::NoBrush);
        // The 2 px white pen on a 1 px inset covers the outermost 2 px, over the outer half of the
        // selection ring.
        painter.drawEllipse(QRectF(1, 1, kSize - 2, kSize - 2));
    }
}

void ColorBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            _focusRing.keyUsed();
            // Auto-repeats are still accepted and still count as keyboard use, but only the first
            // press taps, so holding the key taps once.
            if (!event->isAutoRepeat()) invokeCallback(_onTap);
            return;
        default:
            return QWidget::keyPressEvent(event);
    }
}

void ColorBox::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    _focusRing.focusIn(event);
    update();
}

void ColorBox::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    _focusRing.focusOut(event);
    update();
}

void ColorBox::enterEvent(QEnterEvent*) {
    _isHovered = true;
    update();
}

void ColorBox::leaveEvent(QEvent*) {
    _isHovered = false;
    update();
}

void ColorBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // A click hides the keyboard ring until keys are used again.
    _focusRing.pointerUsed();
    _pressed = true;
    event->accept();
}

void ColorBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // A tap needs both the press and the release inside the dot, so dragging out before releasing
    // cancels it; _pressed is cleared before the callback runs.
    const bool tapped = _pressed && rect().contains(event->position().toPoint());
    _pressed = false;
    event->accept();
    if (tapped) invokeCallback(_onTap);
}

}  // namespace veltrim::ui
