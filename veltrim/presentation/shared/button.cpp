#include "presentation/shared/button.h"

#include <QEnterEvent>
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
    : Clickable(std::move(onTap), parent), _text(std::move(text)) {
    setKeyRepeat(KeyRepeat::passOn);
    setAccessibleName(_text);
    setEnabled(enabled);
    setFixedSize(widthFor(_text), kHeight);
}

int Button::widthFor(const QString& text) {
    // Characters, not UTF-16 units: a label outside the BMP still counts one per character.
    return 64 + 6 * static_cast<int>(text.toUcs4().size());
}

void Button::setText(const QString& text) {
    if (text == _text) return;
    _text = text;
    setAccessibleName(_text);
    setFixedSize(widthFor(_text), kHeight);
    update();
}

QColor Button::fillColor() const {
    // A disabled button never looks hovered, whatever its hover flag kept.
    QColor color = QColor::fromRgba(ui::palette::kAccent);
    if (!isEnabled()) {
        color.setAlpha(0x80);
    } else if (_isHovered) {
        color.setAlpha(0xFF);
    } else {
        color.setAlpha(0xCC);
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
    if (focusRingShown()) {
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

void Button::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        // A press held across a disable taps nothing when enabled again.
        cancelPress();
        // Enabled again: hovered only if the pointer is on it now.
        if (isEnabled()) _isHovered = underMouse();
    }
    Clickable::changeEvent(event);
}

}  // namespace veltrim
