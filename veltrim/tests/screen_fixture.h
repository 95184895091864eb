#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <type_traits>

#include "application/app_state.h"
#include "utils/async/task.h"

namespace veltrim::testing {

// Starts the application core once per process against the real stand-in library, in a
// temporary store, with the given device-set document ("" for the library's demo devices).
// Fails the calling test when the start-up reports an error.
void startCore(const QString& deviceSet);

// The device-set file that startCore wrote; a test rewrites it to plug and unplug devices.
QString deviceSetPath();

// The requests the library has logged so far to the given export ("List", "Profile", ...).
int countRequests(const QString& exportName);

// The application core that startCore started.
AppState& state();

// Runs the event loop until the work scheduled on the UI thread is done (a failure otherwise).
void settle();

// Waits until the task has ended and the work it scheduled is done, then gives its result.
template <typename T>
T finish(orrisk::Task<T> task) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return task.isReady(); }, 10000)) << "the task never ended";
    settle();
    if constexpr (std::is_void_v<T>) {
        task.get();
    } else {
        return task.get();
    }
}

}  // namespace veltrim::testing
