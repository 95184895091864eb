#include "presentation/shared/button.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "fonts.h"
#include "palette.h"

namespace veltrim {

namespace {
constexpr int kHorizontalPadding = 8;
constexpr int kVerticalPadding = 4;
}  // namespace

Button::Button(QString text, std::function<void()> onTap, bool enabled, QWidget* parent)
    : QWidget(parent), _text(std::move(text)), _onTap(std::move(onTap)) {
    setEnabled(enabled);
    setFixedSize(widthFor(_text), kHeight);
    // Tab only: a click gives no focus, so the ring shows for keyboard users alone.
    setFocusPolicy(Qt::TabFocus);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

int Button::widthFor(const QString& text) {
    // Characters, not UTF-16 units: a label outside the BMP still counts one per character.
    return 64 + 6 * static_cast<int>(text.toUcs4().size());
}

void Button::setText(const QString& text) {
    if (text == _text) return;
    _text = text;
    setFixedSize(widthFor(_text), kHeight);
    update();
}

void Button::setOnTap(std::function<void()> onTap) {
    _onTap = std::move(onTap);
}

QColor Button::fillColor() const {
    QColor color = QColor::fromRgba(ui::palette::kAccent);
    if (_isHovered) {
        color.setAlpha(0xFF);
    } else if (isEnabled()) {
        color.setAlpha(0xCC);
    } else {
        color.setAlpha(0x80);
    }
    return color;
}

void Button::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(box, fillColor());

    painter.setFont(ui::bodyFont());
    painter.setPen(QColor::fromRgba(ui::palette::kWhite));
    const QRect content = rect().adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding,
                                          -kVerticalPadding);
    painter.drawText(content, Qt::AlignCenter, _text);
    if (_focusRing.shown(this)) {
        painter.setPen(QPen(QColor::fromRgba(ui::palette::kWhite), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    }
}

void Button::setHovered(bool hovered) {
    // While disabled the hover flag keeps its last value.
    if (!isEnabled() || hovered == _isHovered) return;
    _isHovered = hovered;
    update();
}

void Button::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QWidget::enterEvent(event);
}

void Button::leaveEvent(QEvent* event) {
    setHovered(false);
    QWidget::leaveEvent(event);
}

void Button::mousePressEvent(QMouseEvent* event) {
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void Button::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = _pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    _pressed = false;
    event->accept();
    if (click) tap();
}

void Button::tap() {
    if (!isEnabled() || !_onTap) return;
    // Copy: the action may rebuild the owner and replace this button.
    auto onTap = _onTap;
    onTap();
}

void Button::keyPressEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat() &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
         event->key() == Qt::Key_Enter)) {
        event->accept();
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Button::focusInEvent(QFocusEvent* event) {
    _focusRing.focusIn(event);
    update();
    QWidget::focusInEvent(event);
}

void Button::focusOutEvent(QFocusEvent* event) {
    _focusRing.focusOut(event);
    update();
    QWidget::focusOutEvent(event);
}

void Button::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        _pressed = false;
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    QWidget::changeEvent(event);
}

}  // namespace veltrim
