#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace orrisk {

// Receives the failure of a task that nobody waits for. One per process; the default writes the
// failure to stderr and the program runs on.
using TaskErrorReporter = std::function<void(std::exception_ptr)>;

// Installs the reporter and returns the previous one; an empty function restores the default.
TaskErrorReporter setTaskErrorReporter(TaskErrorReporter reporter);

// Hands a failure to the current reporter. Never throws: a failing reporter is itself reported to
// stderr.
void reportTaskError(std::exception_ptr error) noexcept;

template <typename T>
class Task;

namespace detail {

class TaskPromiseBase {
public:
    // Eager: the body runs at once, so any request it makes is made before the caller goes on.
    std::suspend_never initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }

        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> self) noexcept {
            TaskPromiseBase& promise = self.promise();
            if (promise._continuation) return promise._continuation;
            if (promise._detached) {
                // Nobody holds the frame any more: report a failure and free the frame here.
                if (promise._exception) reportTaskError(promise._exception);
                self.destroy();
            }
            return std::noop_coroutine();
        }

        void await_resume() noexcept {}
    };

    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { _exception = std::current_exception(); }

    std::coroutine_handle<> _continuation;
    std::exception_ptr _exception;
    bool _detached = false;
    // Set once the result (value or failure) was handed to someone, so it is never reported too.
    bool _consumed = false;
};

template <typename T>
class TaskPromise : public TaskPromiseBase {
public:
    Task<T> get_return_object() noexcept;
    void return_value(T value) { _value.emplace(std::move(value)); }

    std::optional<T> _value;
};

template <>
class TaskPromise<void> : public TaskPromiseBase {
public:
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
};

// Owner of a coroutine frame; the part of Task that does not depend on T.
template <typename Promise>
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::coroutine_handle<Promise> handle) : _handle(handle) {}
    TaskHandle(TaskHandle&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    TaskHandle& operator=(TaskHandle&& other) noexcept {
        if (this != &other) {
            release();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    TaskHandle(const TaskHandle&) = delete;
    TaskHandle& operator=(const TaskHandle&) = delete;
    ~TaskHandle() { release(); }

    // Lets the coroutine run on without an owner. A finished frame is freed at once (its failure,
    // if nobody saw it, goes to the reporter); a pending one frees itself when it finishes.
    void release() noexcept {
        if (!_handle) return;
        auto handle = std::exchange(_handle, {});
        Promise& promise = handle.promise();
        if (handle.done()) {
            if (promise._exception && !promise._consumed) reportTaskError(promise._exception);
            handle.destroy();
        } else {
            promise._detached = true;
        }
    }

    std::coroutine_handle<Promise> _handle;
};

}  // namespace detail

// The result of an operation that may complete later, on the same thread.
//
// Eager: the coroutine body runs synchronously until it first suspends. The result is taken once,
// by co_await (which rethrows a failure in the awaiting coroutine), or the task is detached and a
// failure goes to the process-wide reporter. Dropping a task without awaiting it detaches it.
template <typename T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;

    Task() = default;
    explicit Task(std::coroutine_handle<promise_type> handle) : _owner(handle) {}

    // A task that has already completed with this value.
    static Task fromValue(T value) { co_return value; }

    // A task that has already failed with this error.
    static Task fromException(std::exception_ptr error) {
        co_await std::suspend_never{};
        std::rethrow_exception(error);
    }

    // True once the task has completed (with a value or a failure).
    bool isReady() const { return _owner._handle && _owner._handle.done(); }

    // The result of a completed task; rethrows its failure. For tests and for callers that know
    // the task has completed. Throws std::logic_error when the task is still running.
    T& get() {
        promise_type& promise = _completedPromise();
        promise._consumed = true;
        if (promise._exception) std::rethrow_exception(promise._exception);
        if (!promise._value) throw std::logic_error("Task result was already taken");
        return *promise._value;
    }

    // Goes on without waiting; a failure goes to the process-wide reporter.
    void detach() && { _owner.release(); }

    auto operator co_await() && { return Awaiter{_claim()}; }
    auto operator co_await() & { return Awaiter{_claim()}; }

private:
    struct Awaiter {
        std::coroutine_handle<promise_type> handle;

        bool await_ready() const noexcept { return handle.done(); }
        void await_suspend(std::coroutine_handle<> awaiting) noexcept {
            handle.promise()._continuation = awaiting;
        }
        T await_resume() {
            promise_type& promise = handle.promise();
            promise._consumed = true;
            if (promise._exception) std::rethrow_exception(promise._exception);
            return std::move(*promise._value);
        }
    };

    std::coroutine_handle<promise_type> _claim() {
        if (!_owner._handle) throw std::logic_error("Awaiting an empty task");
        promise_type& promise = _owner._handle.promise();
        if (promise._consumed || promise._continuation) {
            throw std::logic_error("A task can be awaited only once");
        }
        return _owner._handle;
    }

    promise_type& _completedPromise() {
        if (!isReady()) throw std::logic_error("Task has not completed");
        return _owner._handle.promise();
    }

    detail::TaskHandle<promise_type> _owner;
};

template <>
class [[nodiscard]] Task<void> {
public:
    using promise_type = detail::TaskPromise<void>;

    Task() = default;
    explicit Task(std::coroutine_handle<promise_type> handle) : _owner(handle) {}

    // A task that has already completed.
    static Task completed() { co_return; }

    // A task that has already failed with this error.
    static Task fromException(std::exception_ptr error) {
        co_await std::suspend_never{};
        std::rethrow_exception(error);
    }

    bool isReady() const { return _owner._handle && _owner._handle.done(); }

    // Rethrows the failure of a completed task; throws std::logic_error when it is still running.
    void get() {
        if (!isReady()) throw std::logic_error("Task has not completed");
        promise_type& promise = _owner._handle.promise();
        promise._consumed = true;
        if (promise._exception) std::rethrow_exception(promise._exception);
    }

    void detach() && { _owner.release(); }

    auto operator co_await() && { return Awaiter{_claim()}; }
    auto operator co_await() & { return Awaiter{_claim()}; }

private:
    struct Awaiter {
        std::coroutine_handle<promise_type> handle;

        bool await_ready() const noexcept { return handle.done(); }
        void await_suspend(std::coroutine_handle<> awaiting) noexcept {
            handle.promise()._continuation = awaiting;
        }
        void await_resume() {
            promise_type& promise = handle.promise();
            promise._consumed = true;
            if (promise._exception) std::rethrow_exception(promise._exception);
        }
    };

    std::coroutine_handle<promise_type> _claim() {
        if (!_owner._handle) throw std::logic_error("Awaiting an empty task");
        promise_type& promise = _owner._handle.promise();
        if (promise._consumed || promise._continuation) {
            throw std::logic_error("A task can be awaited only once");
        }
        return _owner._handle;
    }

    detail::TaskHandle<promise_type> _owner;
};

namespace detail {

template <typename T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}

inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

}  // namespace detail

}  // namespace orrisk
