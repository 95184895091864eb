/*
 * Turns left clicks and activation keys into tap(), which runs a copy of the callback through
 * runReported() so that an exception becomes a reported notice instead of leaving an event
 * handler. _pressed pairs a press with its release, and _keyRepeat decides what held keys do.
 * Focus changes feed the focus ring and repaint; a change of the enabled state swaps the cursor.
 */
#include "presentation/shared/clickable.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "presentation/shared/notice.h"

namespace veltrim {

Clickable::Clickable(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), _onTap(std::move(onTap)) {
    // Tab only: a click does not focus the widget.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void Clickable::setOnTap(std::function<void()> onTap) {
    _onTap = std::move(onTap);
}

void Clickable::tap() {
    // Disabled, or no callback: the tap does nothing.
    if (!isEnabled() || !_onTap) return;
    // A copy: the action may rebuild the owner and delete this widget.
    auto onTap = _onTap;
    runReported(onTap);
}

void Clickable::runReported(const std::function<void()>& action) {
    // Taps come from Qt's event handlers, which nothing may leave: a failed action is reported
    // and the program runs on.
    try {
        action();
    } catch (...) {
        notices::report(std::current_exception());
    }
}

bool Clickable::isActivationKey(int key) const {
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

void Clickable::mousePressEvent(QMouseEvent* event) {
    // Any other button clears a pending left press, so the release that follows taps nothing.
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void Clickable::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the widget, after dragging off it, cancels the tap.
    const bool click = _pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    _pressed = false;
    event->accept();
    // Last: the tap may delete this widget.
    if (click) tap();
}

void Clickable::keyPressEvent(QKeyEvent* event) {
    const bool repeat = event->isAutoRepeat();
    // A first press always taps. A repeat taps under KeyRepeat::tap, is accepted without a tap
    // under swallow, and under passOn falls through to QWidget, which passes it on to the parent.
    if (isActivationKey(event->key()) && !(repeat && _keyRepeat == KeyRepeat::passOn)) {
        event->accept();
        if (!repeat || _keyRepeat == KeyRepeat::tap) tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Clickable::focusInEvent(QFocusEvent* event) {
    _focusRing.focusIn(event);
    update();
    QWidget::focusInEvent(event);
}

void Clickable::focusOutEvent(QFocusEvent* event) {
    _focusRing.focusOut(event);
    update();
    QWidget::focusOutEvent(event);
}

void Clickable::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    QWidget::changeEvent(event);
}

}  // namespace veltrim
