/*
 * Implements the screen-test helpers around one process-wide temporary directory. startCore points
 * the core's store, request log and optional device set into that directory through environment
 * variables. It then installs a QtScheduler as the default orrisk scheduler before initializing
 * the application, once per process. countRequests reads the JSON-lines request log, and settle
 * drives the event loop until that scheduler is empty.
 */
#include "screen_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <memory>
#include <nlohmann/json.hpp>

#include "qt_scheduler.h"
#include "startup.h"
#include "utils/async/scheduler.h"

namespace veltrim::testing {

namespace {

QTemporaryDir& workDir() {
    // Function-local static: created on first use and kept for the whole process, so the log and
    // device file outlive every test.
    static QTemporaryDir dir;
    return dir;
}

QString logPath() {
    return workDir().filePath(QStringLiteral("requests.jsonl"));
}

}  // namespace

void startCore(const QString& deviceSet) {
    static bool started = false;
    // Later calls return at once and ignore their deviceSet argument, so every test in the process
    // shares the first call's devices.
    if (started) return;
    // Set before the assertions, so a failed start is not retried by the next test.
    started = true;

    ASSERT_TRUE(workDir().isValid());
    qputenv("CORVANE_HOME", workDir().filePath(QStringLiteral("store")).toUtf8());
    qputenv("CORVANE_LOG", logPath().toUtf8());
    if (deviceSet.isEmpty()) {
        qunsetenv("CORVANE_DEVICES");
    } else {
        const QString file = deviceSetPath();
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(deviceSet.toUtf8());
        out.close();
        qputenv("CORVANE_DEVICES", file.toUtf8());
    }
    // Installed before initialization so work scheduled during start-up already runs on the Qt
    // event loop.
    orrisk::setDefaultScheduler(std::make_shared<QtScheduler>());
    installStackTraceCapture();
    const std::optional<QString> error = initializeApplication(true);
    ASSERT_FALSE(error.has_value()) << error->toStdString();
}

QString deviceSetPath() {
    return workDir().filePath(QStringLiteral("devices.json"));
}

// No log yet gives 0; blank lines are skipped, and a line without "export" compares as an empty
// string and is not counted.
int countRequests(const QString& exportName) {
    QFile log(logPath());
    if (!log.open(QIODevice::ReadOnly)) return 0;
    int count = 0;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine().trimmed();
        if (line.isEmpty()) continue;
        const auto request = nlohmann::json::parse(line.toStdString());
        if (request.value("export", std::string()) == exportName.toStdString()) ++count;
    }
    return count;
}

AppState& state() {
    return AppState::instance();
}

void settle() {
    // The cast yields null, and the assertion fails, when the default scheduler was not the
    // QtScheduler that startCore installed.
    auto scheduler = std::dynamic_pointer_cast<QtScheduler>(orrisk::defaultScheduler());
    ASSERT_TRUE(scheduler);
    QCoreApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return scheduler->pending() == 0; }, 10000))
        << "the scheduled work did not end";
    // A last pass delivers events posted by the final scheduled work before the caller checks
    // widgets.
    QCoreApplication::processEvents();
}

}  // namespace veltrim::testing
