#pragma once

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

namespace orrisk {

// Runs functions later on the one application thread. Functions due at the same time run in the
// order in which they were scheduled.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    // A negative delay counts as zero. `fn` never runs inside this call.
    virtual void schedule(std::chrono::milliseconds delay, std::function<void()> fn) = 0;
};

// The scheduler that objects made without one use (the application sets its event-loop scheduler
// at start). Setting null clears it.
void setDefaultScheduler(std::shared_ptr<Scheduler> scheduler);
bool hasDefaultScheduler();
// Throws NotInitializedError when none was set.
std::shared_ptr<Scheduler> defaultScheduler();

// Awaitable pause: `co_await delay(scheduler, 100ms);` resumes the coroutine through the scheduler,
// always later (also for a zero delay), never inside the co_await.
class DelayAwaiter {
public:
    DelayAwaiter(Scheduler& scheduler, std::chrono::milliseconds duration)
        : _scheduler(scheduler), _duration(duration) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting);
    void await_resume() const noexcept {}

private:
    Scheduler& _scheduler;
    std::chrono::milliseconds _duration;
};

DelayAwaiter delay(Scheduler& scheduler, std::chrono::milliseconds duration);

}  // namespace orrisk
