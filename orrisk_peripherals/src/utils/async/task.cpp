/*
 * Routes failures of unawaited tasks to one process-wide reporter, kept in a function-local static
 * that starts empty. While it is empty, failures are printed to stderr.
 */
#include "utils/async/task.h"

#include <iostream>

#include "utils/errors.h"

namespace orrisk {

namespace {

void printToStderr(std::exception_ptr error) {
    // Rethrows to recover the failure's type. An Error also prints its stack trace when one was
    // captured.
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        std::cerr << "Unhandled error in a task: " << e.what() << '\n';
        if (!e.stackTrace().empty()) std::cerr << e.stackTrace() << '\n';
    } catch (const std::exception& e) {
        std::cerr << "Unhandled error in a task: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "Unhandled error in a task: unknown exception\n";
    }
}

TaskErrorReporter& currentReporter() {
    static TaskErrorReporter reporter;
    return reporter;
}

}  // namespace

TaskErrorReporter setTaskErrorReporter(TaskErrorReporter reporter) {
    // Swaps in the new reporter and hands back the old one, so a caller can restore it later.
    return std::exchange(currentReporter(), std::move(reporter));
}

void reportTaskError(std::exception_ptr error) noexcept {
    // A null pointer carries no failure and is ignored.
    if (!error) return;
    try {
        const TaskErrorReporter& reporter = currentReporter();
        if (reporter) {
            reporter(error);
        } else {
            printToStderr(error);
        }
    } catch (...) {
        // The failure must not escape into the coroutine machinery; say what happened instead.
        try {
            printToStderr(error);
            std::cerr << "The task error reporter itself failed\n";
        } catch (...) {
        }
    }
}

}  // namespace orrisk
