/*
 * Tests ManualScheduler and the process-wide default scheduler. Scheduled callbacks run only when
 * the virtual clock is advanced, in order of due time and then of scheduling. A `delay` coroutine
 * resumes only through the scheduler it was given, even when the delay is zero. The default
 * scheduler holds whatever was set last and throws NotInitializedError while unset.
 */
#include "utils/async/scheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "utils/async/manual_scheduler.h"
#include "utils/async/task.h"
#include "utils/errors.h"

using namespace std::chrono_literals;

namespace orrisk {
namespace {

TEST(ManualSchedulerTest, RunsInDueTimeThenSchedulingOrder) {
    ManualScheduler scheduler;
    std::vector<std::string> ran;
    scheduler.schedule(100ms, [&] { ran.push_back("a@100"); });
    scheduler.schedule(50ms, [&] { ran.push_back("b@50"); });
    scheduler.schedule(100ms, [&] { ran.push_back("c@100"); });
    // A negative delay is expected to fall due at time 0, so it runs ahead of the 50 ms entry.
    scheduler.schedule(-5ms, [&] { ran.push_back("d@0"); });
    scheduler.schedule(100ms, [&] { ran.push_back("e@100"); });
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(scheduler.pending(), 5u);

    scheduler.advance(100ms);
    // The three entries due at 100 ms (a, c, e) keep the order in which they were scheduled.
    EXPECT_EQ(ran, (std::vector<std::string>{"d@0", "b@50", "a@100", "c@100", "e@100"}));
    EXPECT_EQ(scheduler.pending(), 0u);
    EXPECT_EQ(scheduler.now(), 100ms);
}

TEST(ManualSchedulerTest, WorkScheduledWhileAdvancingRunsWhenItFallsDueInTheWindow) {
    ManualScheduler scheduler;
    std::vector<std::pair<std::string, std::chrono::milliseconds>> ran;
    scheduler.schedule(10ms, [&] {
        ran.emplace_back("first", scheduler.now());
        // Scheduled at now = 10 ms with 0 ms, so it is due at 10 ms, yet it runs after "second",
        // which was queued earlier for that same time.
        scheduler.schedule(0ms, [&] { ran.emplace_back("same time", scheduler.now()); });
        scheduler.schedule(30ms, [&] { ran.emplace_back("inside", scheduler.now()); });
        // Due at 10 + 31 = 41 ms, one past the 40 ms window, so it stays pending until the next
        // advance.
        scheduler.schedule(31ms, [&] { ran.emplace_back("outside", scheduler.now()); });
    });
    scheduler.schedule(10ms, [&] { ran.emplace_back("second", scheduler.now()); });

    scheduler.advance(40ms);
    using Ran = std::vector<std::pair<std::string, std::chrono::milliseconds>>;
    // "inside" reports 40 ms, not 10 ms: while a callback runs, the clock stands at that
    // callback's due time.
    EXPECT_EQ(ran, (Ran{{"first", 10ms}, {"second", 10ms}, {"same time", 10ms}, {"inside", 40ms}}));
    EXPECT_EQ(scheduler.pending(), 1u);
    scheduler.advance(1ms);
    EXPECT_EQ(ran.back(), (std::pair<std::string, std::chrono::milliseconds>{"outside", 41ms}));
}

TEST(ManualSchedulerTest, DelayResumesAfterItsDurationInCallOrder) {
    ManualScheduler scheduler;
    std::vector<int> writes;
    auto write = [&](int value) -> Task<void> {
        co_await delay(scheduler, 100ms);
        writes.push_back(value);
    };
    Task<void> first = write(1);
    // "first" is due at 100 ms; "second" and "third" start at 10 ms, so both are due at 110 ms.
    scheduler.advance(10ms);
    Task<void> second = write(2);
    Task<void> third = write(3);

    // The clock is now at 99 ms and nothing is due; the next 1 ms reaches 100 ms and resumes only
    // "first".
    scheduler.advance(89ms);
    EXPECT_TRUE(writes.empty());
    scheduler.advance(1ms);
    EXPECT_EQ(writes, std::vector<int>{1});
    EXPECT_TRUE(first.isReady());
    EXPECT_FALSE(second.isReady());
    scheduler.advance(10ms);
    EXPECT_EQ(writes, (std::vector<int>{1, 2, 3}));
}

TEST(ManualSchedulerTest, ZeroDelayStillResumesOnlyThroughTheScheduler) {
    ManualScheduler scheduler;
    bool resumed = false;
    auto body = [&]() -> Task<void> {
        co_await delay(scheduler, 0ms);
        resumed = true;
    };
    Task<void> task = body();
    EXPECT_FALSE(resumed);
    // A zero-length advance still runs work that is due at the current time.
    scheduler.advance(0ms);
    EXPECT_TRUE(resumed);
}

TEST(DefaultSchedulerTest, IsWhatWasSetAndAnErrorWhenUnset) {
    // Clearing first keeps this test independent of earlier state, and the reset at the end leaves
    // no scheduler behind.
    setDefaultScheduler(nullptr);
    EXPECT_FALSE(hasDefaultScheduler());
    EXPECT_THROW(defaultScheduler(), NotInitializedError);

    auto scheduler = std::make_shared<ManualScheduler>();
    setDefaultScheduler(scheduler);
    EXPECT_EQ(defaultScheduler(), scheduler);
    setDefaultScheduler(nullptr);
}

}  // namespace
}  // namespace orrisk
