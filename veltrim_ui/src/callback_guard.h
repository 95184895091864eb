#pragma once

#include <exception>
#include <functional>
#include <utility>

namespace veltrim::ui {

/// Where a failure thrown by an owner's callback goes. The controls call their owners from Qt
/// event handlers, out of which nothing may be thrown (Qt ends the program); the application
/// installs a handler that tells the user. Without one the failure is written to standard error.
void setCallbackErrorHandler(std::function<void(std::exception_ptr)> handler);
/// Hands a failure to the handler.
void reportCallbackError(std::exception_ptr error);

/// Calls `callback` (when set) with `args`; whatever it throws goes to the handler.
template <typename Callback, typename... Args>
void invokeCallback(const Callback& callback, Args&&... args) {
    if (!callback) return;
    try {
        callback(std::forward<Args>(args)...);
    } catch (...) {
        reportCallbackError(std::current_exception());
    }
}

}  // namespace veltrim::ui
