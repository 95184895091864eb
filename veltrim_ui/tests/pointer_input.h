#pragma once

// Pointer and key input for widget tests, delivered as the window system would: a press, moves
// and a release to one widget (the implicit grab), taps to the topmost widget under a point.

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>

namespace veltrim::testing {

inline void sendMouse(QWidget* widget, QEvent::Type type, QPointF local) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void tap(QWidget* widget, QPointF local) {
    sendMouse(widget, QEvent::MouseButtonPress, local);
    sendMouse(widget, QEvent::MouseButtonRelease, local);
}

// A press, moves through `points` and a release at the last one, all to one widget.
inline void drag(QWidget* widget, QPointF from, const QList<QPointF>& points) {
    sendMouse(widget, QEvent::MouseButtonPress, from);
    for (const QPointF& p : points) sendMouse(widget, QEvent::MouseMove, p);
    sendMouse(widget, QEvent::MouseButtonRelease, points.isEmpty() ? from : points.last());
}

// The topmost visible widget under a window point, as hit testing finds it.
inline QWidget* widgetAt(QWidget* window, QPoint position) {
    QWidget* target = window->childAt(position);
    return target ? target : window;
}

// A tap where the window's hit testing would send it: to the topmost widget under the point.
inline void tapWindowAt(QWidget* window, QPoint position) {
    QWidget* target = widgetAt(window, position);
    tap(target, target->mapFrom(window, position));
}

// A key event to a widget, as the keyboard sends it (a held key repeats with autoRepeat set).
inline void sendKey(QWidget* widget, QEvent::Type type, Qt::Key key, bool autoRepeat = false) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(widget, &event);
}

// A key pressed and released on whatever has the keyboard focus; false when nothing has it.
inline bool pressKey(Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    sendKey(focus, QEvent::KeyPress, key);
    sendKey(focus, QEvent::KeyRelease, key);
    return true;
}

// The pointer entering or leaving a widget.
inline void hover(QWidget& widget, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }
}

}  // namespace veltrim::testing
