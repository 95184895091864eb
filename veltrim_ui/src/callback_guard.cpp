/*
 * Routes failures thrown by owners' callbacks to one process-wide handler, and writes them to
 * standard error when no handler is set. setCallbackErrorHandler replaces the function held in a
 * function-local static, and reportCallbackError reads that static on each failure.
 */
#include "callback_guard.h"

#include <iostream>
#include <stdexcept>

namespace veltrim::ui {

namespace {

std::function<void(std::exception_ptr)>& handler() {
    static std::function<void(std::exception_ptr)> installed;
    return installed;
}

}  // namespace

void setCallbackErrorHandler(std::function<void(std::exception_ptr)> handler_) {
    handler() = std::move(handler_);
}

void reportCallbackError(std::exception_ptr error) {
    if (const auto& installed = handler()) {
        // A handler that throws in turn must not end the program either.
        try {
            installed(error);
            return;
        } catch (...) {
        }
    }
    // Reached when no handler is set or the handler threw; rethrowing recovers a std::exception's
    // message, and any other exception gets a fixed line.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::cerr << "veltrim: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "veltrim: a control's action failed" << std::endl;
    }
}

}  // namespace veltrim::ui
