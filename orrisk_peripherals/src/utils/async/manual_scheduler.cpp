/*
 * Keeps pending functions in a map ordered by (due time, sequence number), so functions due at the
 * same time run in the order they were scheduled. Only `advance` runs them and moves the clock.
 */
#include "utils/async/manual_scheduler.h"

#include <algorithm>

namespace orrisk {

void ManualScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> fn) {
    // A negative delay is clamped to zero, so the function falls due at the current time.
    Key key{_now + std::max(delay, std::chrono::milliseconds(0)), _sequence++};
    _queue.emplace(key, std::move(fn));
}

void ManualScheduler::advance(std::chrono::milliseconds duration) {
    const std::chrono::milliseconds end = _now + std::max(duration, std::chrono::milliseconds(0));
    while (!_queue.empty() && _queue.begin()->first.first <= end) {
        auto entry = _queue.begin();
        _now = std::max(_now, entry->first.first);
        // Taken out before it runs: it may schedule more, or throw.
        std::function<void()> fn = std::move(entry->second);
        _queue.erase(entry);
        // If `fn` throws, the clock stays at its due time and later entries remain queued.
        fn();
    }
    _now = std::max(_now, end);
}

}  // namespace orrisk
