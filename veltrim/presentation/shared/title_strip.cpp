/*
 * Turns left-button mouse events on the strip into window moves and maximise toggles through the
 * frame's operations. handle keeps the press position until the pointer has travelled the drag
 * distance, then starts the move. Each event override accepts what handle takes and passes the
 * rest to QWidget.
 */
#include "presentation/shared/title_strip.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

#include "presentation/shared/window_frame.h"

namespace veltrim {

TitleStrip::TitleStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("titleStrip"));
}

bool TitleStrip::handle(QMouseEvent* event) {
    const VeltrimWindowOperations* ops = WindowFrame::operations();
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (event->button() != Qt::LeftButton) return false;
            _pressedAt = event->globalPosition();
            return true;
        case QEvent::MouseMove: {
            if (!_pressedAt) return false;
            // The button is no longer down though no release arrived here, so the pending press is
            // dropped.
            if (!(event->buttons() & Qt::LeftButton)) {
                _pressedAt.reset();
                return false;
            }
            const QPointF travelled = event->globalPosition() - *_pressedAt;
            // With a drag distance of 10, a move of (3, 4) travels 7 and the press stays pending.
            if (travelled.manhattanLength() < QGuiApplication::styleHints()->startDragDistance()) {
                return true;
            }
            // Cleared before the move starts, so later events see no press to act on.
            _pressedAt.reset();
            if (ops && ops->startMove) ops->startMove();
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (event->button() != Qt::LeftButton || !_pressedAt) return false;
            _pressedAt.reset();
            return true;
        case QEvent::MouseButtonDblClick:
            if (event->button() != Qt::LeftButton) return false;
            _pressedAt.reset();
            // A missing operation does nothing, yet the event is still taken.
            if (ops && ops->toggleMaximize) ops->toggleMaximize();
            return true;
        default:
            return false;
    }
}

void TitleStrip::mousePressEvent(QMouseEvent* event) {
    if (handle(event)) return event->accept();
    QWidget::mousePressEvent(event);
}

void TitleStrip::mouseMoveEvent(QMouseEvent* event) {
    if (handle(event)) return event->accept();
    QWidget::mouseMoveEvent(event);
}

void TitleStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (handle(event)) return event->accept();
    QWidget::mouseReleaseEvent(event);
}

void TitleStrip::mouseDoubleClickEvent(QMouseEvent* event) {
    if (handle(event)) return event->accept();
    QWidget::mouseDoubleClickEvent(event);
}

}  // namespace veltrim
