#include "startup.h"

#include <QEventLoop>

#include "application/app_state.h"
#include "application/program_paths.h"
#include "application/peripherals_manager.h"
#include "platform/stack_trace.h"
#include "utils/async/task.h"
#include "utils/errors.h"

namespace veltrim {

namespace {

std::string captureForError() {
    // Leaves out this function; the error's constructor stays as the first frame.
    return platform::captureStackTrace(1);
}

// Awaits `task`, keeps its failure, and ends `loop` when it is done.
orrisk::Task<void> quitWhenDone(orrisk::Task<void>& task, QEventLoop& loop,
                                std::exception_ptr& failure) {
    try {
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    loop.quit();
}

void waitFor(orrisk::Task<void> task) {
    if (!task.isReady()) {
        QEventLoop loop;
        std::exception_ptr failure;
        orrisk::Task<void> waiter = quitWhenDone(task, loop, failure);
        if (!waiter.isReady()) loop.exec();
        if (failure) std::rethrow_exception(failure);
        return;
    }
    task.get();
}

}  // namespace

void installStackTraceCapture() {
    orrisk::setStackTraceCapture(&captureForError);
}

QString startupErrorText(std::exception_ptr error) {
    std::string description;
    std::string trace;
    try {
        std::rethrow_exception(error);
    } catch (const orrisk::Error& e) {
        description = e.what();
        trace = e.stackTrace();
    } catch (const std::exception& e) {
        description = e.what();
    } catch (...) {
        description = "Unknown error";
    }
    // Not raised by the core (or no capture was installed): the catch site is the best we have.
    if (trace.empty()) trace = platform::captureStackTrace(1);
    return QStringLiteral("Error:\n") + QString::fromStdString(description) +
           QStringLiteral("\n\nStack trace:\n") + QString::fromStdString(trace);
}

std::optional<QString> initializeApplication(bool profiles) {
    try {
        orrisk::createPeripheralsManager();
        orrisk::peripheralsManager->setProfilesLockFile(profilesLockPath());
        waitFor(AppState::instance().init(profiles));
        return std::nullopt;
    } catch (...) {
        return startupErrorText(std::current_exception());
    }
}

}  // namespace veltrim
