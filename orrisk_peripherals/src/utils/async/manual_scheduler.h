#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "utils/async/scheduler.h"

namespace orrisk {

// Virtual-time scheduler for tests: nothing runs until `advance` moves the clock.
class ManualScheduler : public Scheduler {
public:
    void schedule(std::chrono::milliseconds delay, std::function<void()> fn) override;

    // Moves the clock forward by `duration`, running every function that falls due on the way in
    // (due time, scheduling order); functions scheduled meanwhile that fall due within the window
    // run too. The clock reads each function's due time while it runs.
    void advance(std::chrono::milliseconds duration);

    std::chrono::milliseconds now() const { return _now; }
    std::size_t pending() const { return _queue.size(); }

private:
    using Key = std::pair<std::chrono::milliseconds, std::uint64_t>;

    std::chrono::milliseconds _now{0};
    std::uint64_t _sequence = 0;
    std::map<Key, std::function<void()>> _queue;
};

}  // namespace orrisk
