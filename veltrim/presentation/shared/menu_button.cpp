/*
 * A selectable menu row: a rounded container with a round icon box, an elided label and a chevron
 * that slides right while the pointer is over it. Clickable supplies tapping; colorsFor picks the
 * colours from selection and hover. setProperties updates the row in place and reports a change of
 * selection to accessibility. shownText serves both paintEvent and the tooltip check, so the two
 * agree on where the label is cut. A selected row ignores hover and taps.
 */
#include "presentation/shared/menu_button.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include "fonts.h"
#include "palette.h"

namespace veltrim {

namespace {
constexpr int kRadius = 16;
constexpr int kPadding = 8;
constexpr int kIconBox = 32;
constexpr int kIconSize = 24;
constexpr int kGap = 8;
constexpr int kChevronGap = 4;
constexpr int kChevronSize = 24;
}  // namespace

MenuButton::Colors MenuButton::colorsFor(bool isSelected, bool isHovered) {
    using namespace ui::palette;
    // Selection is tested first, so a selected row looks the same whether hovered or not.
    if (isSelected) return {kAccent, kAccent, kWhite, kWhite};
    if (isHovered) return {kBackground, kAccent, kWhite, kWhite};
    return {kBackground, kPanel, kAccent, kMuted};
}

MenuButton::MenuButton(MenuButtonState buttonState, Icon icon, QString text,
                       std::function<void()> onTap, bool isSelected, QWidget* parent)
    : Clickable(std::move(onTap), parent),
      _buttonState(buttonState),
      _icon(icon),
      _text(std::move(text)),
      _isSelected(isSelected),
      _shift(new QVariantAnimation(this)) {
    setKeyRepeat(KeyRepeat::swallow);
    setFixedHeight(kHeight);
    setAccessibleName(_text);
    // A selected row shows the arrow cursor because tap() does nothing on it.
    setCursor(_isSelected ? Qt::ArrowCursor : Qt::PointingHandCursor);
    _shift->setDuration(kShiftMs);
    // OutBack overshoots the end value before settling, so the chevron springs a little past its
    // place.
    _shift->setEasingCurve(QEasingCurve::OutBack);
    // Each animation step stores the offset and repaints; paintEvent adds it to the chevron's x.
    connect(_shift, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _chevronShift = value.toReal();
        update();
    });
}

void MenuButton::setProperties(Icon icon, const QString& text, std::function<void()> onTap,
                               bool isSelected) {
    // The tap action is replaced even when nothing else changed. The early return then skips the
    // repaint and the accessibility event.
    setOnTap(std::move(onTap));
    if (icon == _icon && text == _text && isSelected == _isSelected) return;
    const bool selectionChanged = isSelected != _isSelected;
    _icon = icon;
    _text = text;
    _isSelected = isSelected;
    setAccessibleName(_text);
    setCursor(_isSelected ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
    // Only the selected flag is set in the changed state, telling assistive tools that selection
    // alone changed. Nothing is sent while no accessibility client is active.
    if (selectionChanged && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void MenuButton::addAccessibleState(QAccessible::State& state) const {
    state.selectable = true;
    state.selected = _isSelected;
}

QString MenuButton::shownText() const {
    // As paintEvent lays the row out: icon box, gap, label, gap, chevron.
    const qreal textWidth = width() - 2 * kPadding - kIconBox - kGap - kChevronGap - kChevronSize;
    return QFontMetricsF(ui::menuLabelFont())
        .elidedText(_text, Qt::ElideRight, std::max<qreal>(0, textWidth));
}

bool MenuButton::event(QEvent* event) {
    // The tooltip shows the whole name only where the row cuts it short.
    if (event->type() == QEvent::ToolTip) {
        // Ignoring the event and returning true shows no tooltip when the label fits. Otherwise
        // the full name is set as the tooltip, and the base class shows it.
        if (shownText() == _text) {
            event->ignore();
            return true;
        }
        setToolTip(_text);
    }
    return Clickable::event(event);
}

void MenuButton::setHovered(bool hovered) {
    if (_isSelected || hovered == _isHovered) return;
    _isHovered = hovered;
    // The animation restarts from the current shift, so leaving midway reverses from where the
    // chevron is instead of jumping.
    _shift->stop();
    _shift->setStartValue(_chevronShift);
    _shift->setEndValue(static_cast<qreal>(hovered ? kHoverShift : 0));
    _shift->start();
    update();
}

void MenuButton::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QWidget::enterEvent(event);
}

void MenuButton::leaveEvent(QEvent* event) {
    setHovered(false);
    QWidget::leaveEvent(event);
}

void MenuButton::tap() {
    if (_isSelected) return;
    Clickable::tap();
}

void MenuButton::paintEvent(QPaintEvent*) {
    const Colors c = colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(c.container));
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    // The ring is inset by one pixel with a radius one smaller, so it follows the container's
    // curve just inside its edge.
    if (focusRingShown()) {
        painter.setPen(QPen(QColor::fromRgba(ui::palette::kWhite), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
        painter.setPen(Qt::NoPen);
    }

    const QRectF iconBox(kPadding, (height() - kIconBox) / 2.0, kIconBox, kIconBox);
    painter.setBrush(QColor::fromRgba(c.iconContainer));
    painter.drawRoundedRect(iconBox, kIconBox / 2.0, kIconBox / 2.0);
    const QRectF iconRect(iconBox.center() - QPointF(kIconSize / 2.0, kIconSize / 2.0),
                          QSizeF(kIconSize, kIconSize));
    paintIcon(painter, _icon, iconRect, QColor::fromRgba(c.icon));

    // The chevron's place is fixed at the right; the label takes the width in between.
    const qreal chevronLeft = width() - kPadding - kChevronSize;
    const qreal textLeft = iconBox.right() + kGap;
    const qreal textWidth = chevronLeft - kChevronGap - textLeft;
    const QColor textColor = QColor::fromRgba(c.text);
    painter.setFont(ui::menuLabelFont());
    painter.setPen(textColor);
    const QString label = shownText();
    painter.drawText(QRectF(textLeft, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     label);
    paintIcon(painter, Icon::chevronRight,
              QRectF(chevronLeft + _chevronShift, (height() - kChevronSize) / 2.0, kChevronSize,
                     kChevronSize),
              textColor);
}

}  // namespace veltrim
