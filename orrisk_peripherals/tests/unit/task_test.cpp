/*
 * Tests Task coroutines. A task runs eagerly until its first suspension and hands its value or
 * exception to whoever awaits it. It can be awaited only once. Any exception that nobody reads
 * goes to the process-wide error reporter, whether the task was detached or simply dropped. A
 * ManualScheduler drives every delay, so each step happens at an exact advance, and the fixture
 * records what the reporter receives.
 */
#include "utils/async/task.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "utils/async/manual_scheduler.h"

using namespace std::chrono_literals;

namespace orrisk {
namespace {

// Captures what the process-wide reporter receives, and restores the previous reporter.
class TaskTest : public ::testing::Test {
protected:
    // Installs a reporter that records each error's message and keeps the reporter it replaces, so
    // TearDown can put that one back.
    void SetUp() override {
        _previous = setTaskErrorReporter([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                reported.push_back(e.what());
            }
        });
    }
    void TearDown() override { setTaskErrorReporter(_previous); }

    ManualScheduler scheduler;
    std::vector<std::string> reported;

private:
    // The reporter replaced in SetUp; restoring it leaves the process-wide reporter as it was
    // before the test.
    TaskErrorReporter _previous;
};

// Pushes "start" synchronously inside the call, then pushes "resumed" only once the scheduler has
// run the 100 ms delay.
Task<int> valueAfter(Scheduler& scheduler, std::vector<std::string>& steps, int value) {
    steps.push_back("start");
    co_await delay(scheduler, 100ms);
    steps.push_back("resumed");
    co_return value;
}

Task<int> failAfter(Scheduler& scheduler, std::string message) {
    co_await delay(scheduler, 50ms);
    throw std::runtime_error(message);
}

// Throws before any suspension, so the returned task has already failed.
Task<void> failAtOnce() {
    throw std::runtime_error("at once");
    co_return;
}

TEST_F(TaskTest, RunsEagerlyUntilTheFirstSuspension) {
    std::vector<std::string> steps;
    Task<int> task = valueAfter(scheduler, steps, 7);

    EXPECT_EQ(steps, std::vector<std::string>{"start"});
    EXPECT_FALSE(task.isReady());
    // Reading a task that is not ready is expected to throw std::logic_error instead of blocking.
    EXPECT_THROW(task.get(), std::logic_error);

    scheduler.advance(99ms);
    EXPECT_FALSE(task.isReady());
    scheduler.advance(1ms);
    ASSERT_TRUE(task.isReady());
    EXPECT_EQ(steps, (std::vector<std::string>{"start", "resumed"}));
    EXPECT_EQ(task.get(), 7);
}

TEST_F(TaskTest, AwaiterGetsTheValueOrTheFailureOfTheAwaitedTask) {
    std::vector<std::string> steps;
    auto outer = [&]() -> Task<std::string> {
        int value = co_await valueAfter(scheduler, steps, 3);
        try {
            co_await failAfter(scheduler, "boom");
        } catch (const std::runtime_error& e) {
            co_return std::to_string(value) + " " + e.what();
        }
        co_return "not thrown";
    };
    Task<std::string> task = outer();
    // At 100 ms the value task is done, but failAfter's 50 ms delay starts only then, so the outer
    // task finishes at 150 ms.
    scheduler.advance(100ms);
    EXPECT_FALSE(task.isReady());
    scheduler.advance(50ms);
    ASSERT_TRUE(task.isReady());
    EXPECT_EQ(task.get(), "3 boom");
    // An exception that the awaiting coroutine catches counts as read and is not reported.
    EXPECT_TRUE(reported.empty());
}

TEST_F(TaskTest, AwaitingAnAlreadyCompletedTaskDoesNotSuspend) {
    auto outer = []() -> Task<int> {
        // Every awaited task is already complete, so the outer task finishes within its own call,
        // with no scheduler advance.
        int a = co_await Task<int>::fromValue(40);
        co_await Task<void>::completed();
        try {
            co_await Task<void>::fromException(std::make_exception_ptr(std::runtime_error("x")));
        } catch (const std::runtime_error&) {
            a += 2;
        }
        co_return a;
    };
    Task<int> task = outer();
    ASSERT_TRUE(task.isReady());
    EXPECT_EQ(task.get(), 42);
    EXPECT_TRUE(reported.empty());
}

TEST_F(TaskTest, FailureOfADetachedTaskGoesToTheReporterAndNothingElseStops) {
    // failAfter fails at 50 ms while failAtOnce fails at creation, so only "at once" is reported
    // before the advance.
    failAfter(scheduler, "later").detach();
    failAtOnce().detach();
    EXPECT_EQ(reported, std::vector<std::string>{"at once"});

    scheduler.advance(50ms);
    EXPECT_EQ(reported, (std::vector<std::string>{"at once", "later"}));
}

TEST_F(TaskTest, DroppedTaskRunsOnAsIfDetached) {
    std::vector<std::string> steps;
    { Task<int> dropped = valueAfter(scheduler, steps, 1); }
    { Task<int> droppedFailing = failAfter(scheduler, "dropped"); }
    // Both tasks were destroyed while suspended; they still run to the end, and only the failure
    // is reported.
    scheduler.advance(100ms);
    EXPECT_EQ(steps, (std::vector<std::string>{"start", "resumed"}));
    EXPECT_EQ(reported, std::vector<std::string>{"dropped"});
}

TEST_F(TaskTest, ReadFailureIsNotReportedAgain) {
    {
        Task<int> task = Task<int>::fromException(std::make_exception_ptr(std::runtime_error("x")));
        ASSERT_TRUE(task.isReady());
        // The failure is read through get(), so destroying the task afterwards reports nothing.
        EXPECT_THROW(task.get(), std::runtime_error);
    }
    EXPECT_TRUE(reported.empty());
}

TEST_F(TaskTest, ATaskCanBeAwaitedOnlyOnce) {
    auto outer = []() -> Task<int> {
        Task<int> inner = Task<int>::fromValue(1);
        int first = co_await inner;
        try {
            // A second await of the same task is expected to throw std::logic_error; the catch
            // turns it into 1 + 10 = 11.
            co_await inner;
        } catch (const std::logic_error&) {
            co_return first + 10;
        }
        co_return first;
    };
    Task<int> task = outer();
    EXPECT_EQ(task.get(), 11);
}

TEST_F(TaskTest, DefaultReporterWritesToStderr) {
    // nullptr is expected to select the default reporter, which writes to stderr; TearDown still
    // restores the reporter that was in place before SetUp.
    setTaskErrorReporter(nullptr);
    ::testing::internal::CaptureStderr();
    failAtOnce().detach();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("at once"), std::string::npos) << err;
}

}  // namespace
}  // namespace orrisk
