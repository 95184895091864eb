/*
 * Runs the press/drag state machine: pointerDown arms a pending gesture, pointerMove settles it
 * once the travel passes the drag distance, and pointerUp or pressDeadline report the press of a
 * gesture that never travelled that far. Each call returns at most one event.
 */
#include "gesture_tracker.h"

#include <cmath>

namespace veltrim::ui {

double GestureTracker::along(QPointF p) const {
    return _axis == Axis::horizontal ? p.x() : p.y();
}

double GestureTracker::across(QPointF p) const {
    return _axis == Axis::horizontal ? p.y() : p.x();
}

GestureTracker::Event GestureTracker::pointerDown(QPointF position) {
    _state = State::pending;
    _pressReported = false;
    _down = position;
    _last = position;
    return {};
}

GestureTracker::Event GestureTracker::pointerMove(QPointF position) {
    if (_state == State::pending) {
        const QPointF travelled = position - _down;
        // Straight-line travel: with the default 2 px, a move of (1, 1) stays pending and (2, 1)
        // decides.
        if (std::hypot(travelled.x(), travelled.y()) < _dragDistance) return {};
        if (std::abs(along(travelled)) < std::abs(across(travelled))) {
            // A drag across the axis belongs to someone else (a scroll, another slider).
            _state = State::ignored;
            return {};
        }
        _state = State::dragging;
    }
    if (_state != State::dragging) return {};
    Event event;
    event.kind = Event::Kind::dragUpdate;
    // The first update carries all travel since the down position, because _last is still _down.
    event.delta = along(position) - along(_last);
    _last = position;
    return event;
}

GestureTracker::Event GestureTracker::pointerUp(QPointF position) {
    const State state = _state;
    _state = State::idle;
    Event event;
    if (state == State::pending && !_pressReported) {
        event.kind = Event::Kind::press;
        event.position = _down;
    } else if (state == State::dragging) {
        event.kind = Event::Kind::dragEnd;
        event.position = position;
    }
    return event;
}

GestureTracker::Event GestureTracker::pressDeadline() {
    Event event;
    // Reports only while still pending, and only once per gesture.
    if (_state != State::pending || _pressReported) return event;
    _pressReported = true;
    event.kind = Event::Kind::press;
    event.position = _down;
    return event;
}

}  // namespace veltrim::ui
