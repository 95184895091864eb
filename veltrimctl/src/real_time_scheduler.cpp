#include "real_time_scheduler.h"

#include <algorithm>
#include <thread>

namespace veltrimctl {

void RealTimeScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> fn) {
    const Key key{Clock::now() + std::max(delay, std::chrono::milliseconds(0)), _sequence++};
    _queue.emplace(key, std::move(fn));
}

void RealTimeScheduler::runUntilIdle() {
    while (!_queue.empty()) {
        auto entry = _queue.begin();
        // Checked again: for a steady clock libstdc++ sleeps once, and on Windows that sleep can
        // end up to a millisecond early.
        while (Clock::now() < entry->first.first) std::this_thread::sleep_until(entry->first.first);
        // Taken out before it runs: it may schedule more, or throw.
        std::function<void()> fn = std::move(entry->second);
        _queue.erase(entry);
        fn();
    }
}

}  // namespace veltrimctl
