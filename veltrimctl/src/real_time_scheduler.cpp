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
        _waitForNext(false);
        auto entry = _queue.begin();
        // Taken out before it runs: it may schedule more, or throw.
        std::function<void()> fn = std::move(entry->second);
        _queue.erase(entry);
        fn();
    }
}

void RealTimeScheduler::runUntilStopped() {
    while (_waitForNext(true)) {
        auto entry = _queue.begin();
        std::function<void()> fn = std::move(entry->second);
        _queue.erase(entry);
        fn();
    }
}

void RealTimeScheduler::stop() {
    {
        const std::lock_guard<std::mutex> lock(_stopMutex);
        _stopRequested = true;
    }
    _stopped.notify_all();
}

bool RealTimeScheduler::_waitForNext(bool untilStopped) {
    if (!untilStopped) {
        const auto due = _queue.begin()->first.first;
        // Checked again: for a steady clock libstdc++ sleeps once, and on Windows that sleep can
        // end up to a millisecond early.
        while (Clock::now() < due) std::this_thread::sleep_until(due);
        return true;
    }
    std::unique_lock<std::mutex> lock(_stopMutex);
    for (;;) {
        if (_stopRequested) return false;
        if (_queue.empty()) {
            _stopped.wait(lock);
            continue;
        }
        const auto due = _queue.begin()->first.first;
        if (Clock::now() >= due) return true;
        _stopped.wait_until(lock, due);
    }
}

}  // namespace veltrimctl
