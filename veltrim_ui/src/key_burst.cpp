/*
 * Keeps the burst in one flag and a single-shot settle timer: step marks it active and stops the
 * timer, a real release restarts it, and finish runs onEnd once per burst.
 */
#include "key_burst.h"

namespace veltrim::ui {

KeyBurst::KeyBurst(std::function<void()> onEnd, QObject* parent)
    : QObject(parent), _onEnd(std::move(onEnd)) {
    _settle.setSingleShot(true);
    _settle.setInterval(kSettleMs);
    connect(&_settle, &QTimer::timeout, this, [this] { finish(); });
}

void KeyBurst::step() {
    _active = true;
    _settle.stop();
}

void KeyBurst::keyReleased(bool autoRepeat) {
    if (autoRepeat || !_active) return;
    _settle.start();
}

void KeyBurst::finish() {
    _settle.stop();
    if (!_active) return;
    _active = false;
    if (_onEnd) _onEnd();
}

}  // namespace veltrim::ui
