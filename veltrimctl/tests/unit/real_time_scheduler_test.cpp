/*
 * Checks RealTimeScheduler against the wall clock. runUntilIdle runs every scheduled callback,
 * including those added by a running callback, and none before its delay has passed.
 * runUntilStopped returns once stop() is called from another thread and leaves callbacks not yet
 * due pending.
 */
#include "real_time_scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace veltrimctl {
namespace {

using std::chrono::milliseconds;

// Expected order traced: B and E are both due at once and run in the order scheduled, then D,
// which B added with no delay, and last A and C, both due at 30 ms, in scheduling order.
TEST(RealTimeSchedulerTest, RunsEverythingInDueOrderNotBeforeItIsDue) {
    RealTimeScheduler scheduler;
    std::string order;
    const auto start = RealTimeScheduler::Clock::now();
    RealTimeScheduler::Clock::duration lateRunAt{};
    scheduler.schedule(milliseconds(30), [&] {
        order += "A";
        lateRunAt = RealTimeScheduler::Clock::now() - start;
    });
    scheduler.schedule(milliseconds(0), [&] {
        order += "B";
        // Scheduled while running, due before A.
        scheduler.schedule(milliseconds(0), [&] { order += "D"; });
    });
    scheduler.schedule(milliseconds(30), [&] { order += "C"; });
    scheduler.schedule(milliseconds(-5), [&] { order += "E"; });

    scheduler.runUntilIdle();

    EXPECT_EQ(order, "BEDAC");
    EXPECT_GE(lateRunAt, milliseconds(30));
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST(RealTimeSchedulerTest, AStopFromAnotherThreadEndsTheWaitAndLeavesWhatIsNotDue) {
    RealTimeScheduler scheduler;
    std::string order;
    std::thread stopper;
    scheduler.schedule(milliseconds(0), [&] {
        order += "A";
        // Stopped while the run waits for B, an hour away.
        stopper = std::thread([&] { scheduler.stop(); });
    });
    scheduler.schedule(std::chrono::hours(1), [&] { order += "B"; });

    scheduler.runUntilStopped();
    stopper.join();

    EXPECT_EQ(order, "A");
    EXPECT_EQ(scheduler.pending(), 1u);
}

}  // namespace
}  // namespace veltrimctl
