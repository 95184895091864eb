#include "qt_scheduler.h"

#include <algorithm>

#include "utils/async/task.h"

namespace veltrim {

QtScheduler::QtScheduler(QObject* parent) : QObject(parent) {
    _timer.setSingleShot(true);
    // The waits are short (100 ms, 240 ms) and user-visible; coarse timers could be 5 % late.
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &QtScheduler::runDue);
}

void QtScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> fn) {
    const auto due = Clock::now() + std::max(delay, std::chrono::milliseconds(0));
    _queue.emplace(Key{due, _sequence++}, std::move(fn));
    // Never runs `fn` here: the timer fires from the event loop at the earliest.
    arm();
}

void QtScheduler::arm() {
    if (_queue.empty()) {
        _timer.stop();
        return;
    }
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(_queue.begin()->first.first - Clock::now());
    _timer.start(static_cast<int>(std::max<std::int64_t>(wait.count(), 0)));
}

void QtScheduler::runDue() {
    const auto now = Clock::now();
    while (!_queue.empty() && _queue.begin()->first.first <= now) {
        auto entry = _queue.begin();
        // Taken out before it runs: it may schedule more.
        std::function<void()> fn = std::move(entry->second);
        _queue.erase(entry);
        try {
            fn();
        } catch (...) {
            // Nothing above the event loop could handle it; report it like a detached task.
            orrisk::reportTaskError(std::current_exception());
        }
    }
    arm();
    if (_queue.empty()) Q_EMIT drained();
}

}  // namespace veltrim
