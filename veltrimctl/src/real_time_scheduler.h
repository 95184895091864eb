#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "utils/async/scheduler.h"

namespace veltrimctl {

// Runs the core's delayed work (the manager's deferred device writes) on the wall clock, for a
// program without an event loop: `runUntilIdle` sleeps until the next function is due, runs it,
// and returns once nothing is left. Single-threaded, like everything in the core.
class RealTimeScheduler : public orrisk::Scheduler {
public:
    using Clock = std::chrono::steady_clock;

    void schedule(std::chrono::milliseconds delay, std::function<void()> fn) override;

    // Runs every function in (due time, scheduling order), including those scheduled meanwhile.
    // A function that throws ends the run with its error; the rest stay queued.
    void runUntilIdle();
    // The same, but with nothing left it waits for stop(), which ends the run at once, also
    // while waiting for the next function (which then stays queued).
    void runUntilStopped();
    // Thread-safe: a signal's thread or a console handler may call it.
    void stop();

    std::size_t pending() const { return _queue.size(); }

private:
    using Key = std::pair<Clock::time_point, std::uint64_t>;

    // Whether a function is due now; waits for it, or with `untilStopped` for stop() too.
    bool _waitForNext(bool untilStopped);

    std::uint64_t _sequence = 0;
    std::map<Key, std::function<void()>> _queue;
    // Only the stop flag is shared with other threads; the queue belongs to the running one.
    std::mutex _stopMutex;
    std::condition_variable _stopped;
    bool _stopRequested = false;
};

}  // namespace veltrimctl
