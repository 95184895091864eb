/*
 * Holds the process-wide default scheduler in one function-local static slot, and lets coroutines
 * pause by handing their resumption to a scheduler. defaultScheduler refuses to return an empty
 * slot.
 */
#include "utils/async/scheduler.h"

#include "utils/errors.h"

namespace orrisk {

namespace {

// A function-local static, so the slot exists before the first set or read.
std::shared_ptr<Scheduler>& defaultSchedulerSlot() {
    static std::shared_ptr<Scheduler> scheduler;
    return scheduler;
}

}  // namespace

void setDefaultScheduler(std::shared_ptr<Scheduler> scheduler) {
    defaultSchedulerSlot() = std::move(scheduler);
}

bool hasDefaultScheduler() {
    return defaultSchedulerSlot() != nullptr;
}

std::shared_ptr<Scheduler> defaultScheduler() {
    if (!defaultSchedulerSlot()) throw NotInitializedError("No default scheduler has been set");
    return defaultSchedulerSlot();
}

// The scheduler never runs fn inside schedule, so the coroutine is fully suspended before the
// lambda resumes it, even for a zero delay.
void DelayAwaiter::await_suspend(std::coroutine_handle<> awaiting) {
    _scheduler.schedule(_duration, [awaiting] { awaiting.resume(); });
}

DelayAwaiter delay(Scheduler& scheduler, std::chrono::milliseconds duration) {
    return DelayAwaiter(scheduler, duration);
}

}  // namespace orrisk
