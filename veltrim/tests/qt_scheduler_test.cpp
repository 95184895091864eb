/*
 * Exercises QtScheduler, which runs scheduled functions from the Qt event loop. Functions run by
 * due time, with equal due times kept in scheduling order, and never inside schedule() itself. A
 * thrown exception goes to the orrisk task error reporter, `drained` is signalled once nothing is
 * left, and orrisk coroutines resume through it. runUntilDrained drives the loop by polling
 * pending(), so each test depends only on the scheduler emptying.
 */
#include "qt_scheduler.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <stdexcept>
#include <vector>

#include "utils/async/task.h"

namespace veltrim {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until the scheduler has nothing left (or a generous limit passes).
void runUntilDrained(QtScheduler& scheduler, int limitMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    // Each pass blocks for up to 50 ms waiting for events; the time limit ends a test whose work
    // never drains instead of hanging it.
    while (scheduler.pending() > 0 && clock.elapsed() < limitMs) {
        QEventLoop().processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

TEST(QtSchedulerTest, RunsByDueTimeAndKeepsTheOrderOfEqualDueTimes) {
    QtScheduler scheduler;
    std::vector<int> order;
    // Due times end up as 0 (six functions, counting the negative one), 10 and 30 ms, so the
    // expected order is 10..14, then 15, then 2, then 3.
    scheduler.schedule(30ms, [&] { order.push_back(3); });
    // Same due time scheduled in one go: scheduling order.
    for (int i = 0; i < 5; ++i) scheduler.schedule(0ms, [&, i] { order.push_back(10 + i); });
    // Scheduled after the five zero-delay calls, it runs after them, showing a clamped delay still
    // keeps its place among ties.
    scheduler.schedule(-5ms, [&] { order.push_back(15); });  // negative counts as zero
    scheduler.schedule(10ms, [&] { order.push_back(2); });
    EXPECT_TRUE(order.empty()) << "ran inside schedule()";
    // Eight pending: one at 30 ms, five at 0 ms, one at -5 ms and one at 10 ms.
    EXPECT_EQ(scheduler.pending(), 8u);

    runUntilDrained(scheduler);
    EXPECT_EQ(order, (std::vector<int>{10, 11, 12, 13, 14, 15, 2, 3}));
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST(QtSchedulerTest, WaitsAtLeastTheDelay) {
    QtScheduler scheduler;
    QElapsedTimer clock;
    clock.start();
    qint64 ranAt = -1;
    scheduler.schedule(100ms, [&] { ranAt = clock.elapsed(); });
    runUntilDrained(scheduler);
    EXPECT_GE(ranAt, 100);
}

TEST(QtSchedulerTest, FunctionsScheduledWhileRunningRunLaterInOrder) {
    QtScheduler scheduler;
    std::vector<int> order;
    scheduler.schedule(0ms, [&] {
        order.push_back(1);
        // Queued behind the already scheduled 4, and not run inline, so 2 follows 1 directly and 3
        // comes last.
        scheduler.schedule(0ms, [&] { order.push_back(3); });
        order.push_back(2);
    });
    scheduler.schedule(0ms, [&] { order.push_back(4); });
    runUntilDrained(scheduler);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 3}));
}

TEST(QtSchedulerTest, AFailingFunctionIsReportedAndTheRestRuns) {
    QtScheduler scheduler;
    std::vector<std::string> reported;
    // The previous reporter is kept and restored below, so tests that run later see the original
    // reporter again.
    const auto previous = orrisk::setTaskErrorReporter([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reported.emplace_back(e.what());
        }
    });
    bool ranAfter = false;
    scheduler.schedule(0ms, [] { throw std::runtime_error("boom"); });
    scheduler.schedule(0ms, [&] { ranAfter = true; });
    runUntilDrained(scheduler);
    orrisk::setTaskErrorReporter(previous);
    EXPECT_EQ(reported, std::vector<std::string>{"boom"});
    EXPECT_TRUE(ranAfter);
}

TEST(QtSchedulerTest, SignalsWhenDrained) {
    QtScheduler scheduler;
    QSignalSpy drained(&scheduler, &QtScheduler::drained);
    scheduler.schedule(0ms, [] {});
    scheduler.schedule(20ms, [] {});
    runUntilDrained(scheduler);
    // One more pass delivers a drained signal still queued after pending() reached zero; a count
    // of 1 shows no signal between the 0 ms and 20 ms functions.
    QEventLoop().processEvents();
    EXPECT_EQ(drained.count(), 1);
}

TEST(QtSchedulerTest, ResumesCoroutinesThroughTheEventLoop) {
    QtScheduler scheduler;
    std::vector<int> order;
    auto body = [&]() -> orrisk::Task<void> {
        order.push_back(1);
        // The body runs synchronously up to this await, so 1 is pushed before 2; only the
        // scheduler's timer resumes it to push 3.
        co_await orrisk::delay(scheduler, 10ms);
        order.push_back(3);
    };
    orrisk::Task<void> task = body();
    order.push_back(2);
    EXPECT_FALSE(task.isReady());
    runUntilDrained(scheduler);
    EXPECT_TRUE(task.isReady());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace veltrim
