#pragma once

#include <QPointF>

namespace veltrim::ui {

/// Tells a press from a drag along one axis, as a gesture arena would: a pointer that goes down
/// and up without travelling is a press, reported at the down position on release or, when the
/// pointer is held still, at the press deadline (whichever comes first). One that travels past
/// the drag distance becomes a drag, along the axis when it travelled mostly along it and
/// otherwise ignored until release. A quick press that turns into a drag produces only drag
/// events.
class GestureTracker {
public:
    enum class Axis { horizontal, vertical };

    struct Event {
        enum class Kind { none, press, dragUpdate, dragEnd };
        Kind kind = Kind::none;
        QPointF position;  // press: where the pointer went down
        double delta = 0;  // dragUpdate: movement along the axis since the last update
    };

    explicit GestureTracker(Axis axis) : _axis(axis) {}

    void setAxis(Axis axis) { _axis = axis; }
    /// Pixels the pointer must travel before a press becomes a drag.
    void setDragDistance(double distance) { _dragDistance = distance; }

    Event pointerDown(QPointF position);
    Event pointerMove(QPointF position);
    Event pointerUp(QPointF position);
    /// The pointer has been held down for the press timeout: a still-undecided gesture reports
    /// its press now (and not again on release).
    Event pressDeadline();
    /// How long a still pointer waits before its press is reported, in ms.
    static constexpr int kPressTimeoutMs = 100;
    /// Travel (px) after which a mouse press becomes a drag; a precise pointer needs little.
    static constexpr double kDefaultDragDistance = 2;
    /// Forgets a gesture in progress (the pointer was grabbed away).
    void cancel() { _state = State::idle; }

    bool isDragging() const { return _state == State::dragging; }

private:
    enum class State { idle, pending, dragging, ignored };

    double along(QPointF p) const;
    double across(QPointF p) const;

    Axis _axis;
    State _state = State::idle;
    double _dragDistance = kDefaultDragDistance;
    bool _pressReported = false;
    QPointF _down;
    QPointF _last;
};

}  // namespace veltrim::ui
