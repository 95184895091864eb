/*
 * Implements the window overlay and the guard left behind when it is removed. While open, the
 * layer's application-wide filter records the time and global position of the window's last press,
 * notes key presses inside the layer and, when blocking, drops input aimed at other widgets of the
 * window. remove() passes the press record to a ClickSequenceGuard, a child of the window that
 * swallows the rest of the sequence and then deletes itself.
 */
#include "overlay_layer.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTimer>
#include <algorithm>

namespace veltrim::ui {

namespace {

// Milliseconds on one monotonic clock, started on first use and shared by layers and guards.
qint64 nowMs() {
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

int doubleClickMs() {
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

// Two presses further apart than this are never one double click, however quick.
bool nearEachOther(QPointF a, QPointF b) {
    const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    // Manhattan distance: with a setting of 5, a press (3, 3) away is too far.
    return (a - b).manhattanLength() <= distance;
}

const QString kGuardName = QStringLiteral("veltrimClickSequenceGuard");

// Takes the rest of a click sequence that began while a layer was open: presses within the
// double-click interval and distance of the one before, their releases, and the moves of a held
// button. A press elsewhere is a new click of the user's own, however quick.
class ClickSequenceGuard : public QObject {
public:
    // Parented to the window so it is destroyed with it; the timer is armed at once so an unheld
    // sequence ends after the interval.
    ClickSequenceGuard(QWidget* window, qint64 lastPressMs, QPointF lastPressAt, bool held)
        : QObject(window),
          _window(window),
          _lastPressMs(lastPressMs),
          _lastPressAt(lastPressAt),
          _held(held) {
        setObjectName(kGuardName);
        qApp->installEventFilter(this);
        _timer.setSingleShot(true);
        connect(&_timer, &QTimer::timeout, this, [this] { endUnlessHeld(); });
        schedule();
    }
    ~ClickSequenceGuard() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease && type != QEvent::MouseMove) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || widget->window() != _window || _ended) return false;
        // Another layer opened meanwhile takes its own input.
        for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
            if (dynamic_cast<OverlayLayer*>(w) != nullptr) return false;
        }
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            // While a button is held, any press continues the sequence; otherwise it must come
            // within the interval and distance. With a 400 ms interval, a press 300 ms later at
            // the same spot is swallowed and restarts the interval; one 500 ms later passes and
            // ends the guard.
            if (!_held && (nowMs() - _lastPressMs > doubleClickMs() ||
                           !nearEachOther(mouse->globalPosition(), _lastPressAt))) {
                // A new sequence: it is the user's own.
                end();
                return false;
            }
            _lastPressMs = nowMs();
            _lastPressAt = mouse->globalPosition();
            _held = true;
            schedule();
            return true;
        }
        if (type == QEvent::MouseButtonRelease) {
            // After a release, buttons() lists those still down, so letting go of one of two
            // buttons keeps it held.
            _held = mouse->buttons() != Qt::NoButton;
            // Within the interval the timer ends the guard instead.
            if (!_held && nowMs() - _lastPressMs > doubleClickMs()) {
                // The swallowed press's release comes last: nothing is left to take.
                QTimer::singleShot(0, this, [this] { end(); });
            }
            return true;
        }
        // Moves pass unless a button is held, so hovering still reaches the widgets below.
        return _held;
    }

private:
    void schedule() {
        // At least 1 ms, else 1 ms past the end of the interval: with 400 ms and a press 150 ms
        // ago, 251 ms.
        _timer.start(
            static_cast<int>(std::max<qint64>(0, doubleClickMs() - (nowMs() - _lastPressMs))) + 1);
    }
    // If a button is still held, the release that comes after the interval ends it.
    void endUnlessHeld() {
        if (!_held) end();
    }
    void end() {
        if (_ended) return;
        _ended = true;
        // The filter goes at once so nothing more is taken while deletion waits.
        qApp->removeEventFilter(this);
        deleteLater();
    }

    QWidget* _window;
    qint64 _lastPressMs;
    QPointF _lastPressAt;
    bool _held;
    bool _ended = false;
    QTimer _timer;
};

}  // namespace

bool OverlayLayer::isGuardingClicks(QWidget* anyWidgetInWindow) {
    if (anyWidgetInWindow == nullptr) return false;
    return anyWidgetInWindow->window()->findChild<QObject*>(kGuardName,
                                                            Qt::FindDirectChildrenOnly) != nullptr;
}

// A null anchor leaves the layer parentless, untracked for resizes and shown as a window of its
// own.
OverlayLayer::OverlayLayer(QWidget* anchor) : QWidget(anchor ? anchor->window() : nullptr) {
    setObjectName(QStringLiteral("veltrimOverlayLayer"));
    setAttribute(Qt::WA_NoSystemBackground);
    if (QWidget* window = parentWidget()) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    }
    // Sees the window's presses and keys while open (and drops them when it blocks input).
    qApp->installEventFilter(this);
    show();
    raise();
}

OverlayLayer::~OverlayLayer() {
    qApp->removeEventFilter(this);
}

void OverlayLayer::setBackdrop(const QColor& color) {
    _backdrop = color;
    update();
}

void OverlayLayer::setBlocksInput(bool blocks) {
    if (blocks == _blocksInput) return;
    _blocksInput = blocks;
    // Focus brings key presses to the layer, which the filter lets through.
    if (blocks) setFocus(Qt::OtherFocusReason);
}

void OverlayLayer::remove() {
    if (_removed) return;
    _removed = true;
    setBlocksInput(false);
    qApp->removeEventFilter(this);
    QWidget* window = parentWidget();
    // held: a button is down now, such as the one whose release closes the layer; recent: a press
    // was recorded within the interval.
    const bool held = QGuiApplication::mouseButtons() != Qt::NoButton;
    const bool recent = _lastPressMs >= 0 && nowMs() - _lastPressMs <= doubleClickMs();
    if (window != nullptr && (held || recent)) {
        // One guard per window: a layer closed by the click that closed another adds nothing.
        if (QObject* old = window->findChild<QObject*>(kGuardName, Qt::FindDirectChildrenOnly)) {
            // Clearing the name hides the old guard from lookups before its deferred deletion.
            old->setObjectName(QString());
            old->deleteLater();
        }
        // A held button with no press recorded means the sequence began unseen, so the guard
        // starts from now and the cursor position.
        const bool unseen = held && _lastPressMs < 0;
        new ClickSequenceGuard(window, unseen ? nowMs() : _lastPressMs,
                               unseen ? QCursor::pos() : _lastPressAt, held);
    }
    hide();
    deleteLater();
}

OverlayLayer* OverlayLayer::topmost(QWidget* anyWidgetInWindow) {
    if (!anyWidgetInWindow) return nullptr;
    const QObjectList& children = anyWidgetInWindow->window()->children();
    // Walking the children backwards meets the last-raised one first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* layer = qobject_cast<QWidget*>(*it);
        auto* overlay = dynamic_cast<OverlayLayer*>(layer);
        if (overlay && !overlay->_removed && overlay->isVisible()) return overlay;
    }
    return nullptr;
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event) {
    // Handled before the _removed check, so a removed layer still follows the window until it is
    // deleted.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        windowResized();
        return false;
    }
    if (_removed) return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
        type == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && widget->window() == window()) {
            if (type == QEvent::KeyPress) {
                if (widget == this || isAncestorOf(widget)) _keyboardUsed = true;
            } else {
                _lastPressMs = nowMs();
                _lastPressAt = static_cast<QMouseEvent*>(event)->globalPosition();
            }
        }
    }
    if (!_blocksInput) return false;
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            break;
        default:
            return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != window()) return false;
    if (widget == this || isAncestorOf(widget)) return false;
    // A layer raised above this one (a dropdown menu in the popup) takes its own input.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (dynamic_cast<OverlayLayer*>(w)) return false;
    }
    // Only events aimed at the window widget itself pass; the rest is dropped.
    return widget != window();
}

void OverlayLayer::paintEvent(QPaintEvent*) {
    if (_backdrop.alpha() == 0) return;
    QPainter painter(this);
    painter.fillRect(rect(), _backdrop);
}

void OverlayLayer::mousePressEvent(QMouseEvent* event) {
    // A tap needs both the left press and the left release on the layer.
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void OverlayLayer::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const bool tapped = _pressed && event->button() == Qt::LeftButton;
    _pressed = false;
    if (tapped && _onOutsideTap) _onOutsideTap();
}

}  // namespace veltrim::ui
