#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>

class QThreadPool;

namespace veltrim {

// Pure image work (decoding, scaling, grain, blur; nothing that touches a widget) on one thread
// of its own, job after job, while the GUI thread builds and draws the screens: the start-up's
// images are ready by the frame that shows them. One thread, so that on a two-core machine the
// GUI thread keeps a core; it ends when idle for half a minute (a hidden program keeps none).
namespace image_work {

// The thread's pool; null before the application object exists and after it is gone.
QThreadPool* pool();

// Runs `job` on the pool, or here when there is none (start() wraps it).
void startOnPool(std::function<void()> job);

// Runs `work` on the image thread (at once on this one when there is none). The result is
// waited for and taken with get(); a future let go before the work ended does not wait, it only
// drops the result.
template <typename Work>
std::future<std::invoke_result_t<Work>> start(Work work) {
    using Result = std::invoke_result_t<Work>;
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
    std::future<Result> result = task->get_future();
    startOnPool([task] { (*task)(); });
    return result;
}

}  // namespace image_work

}  // namespace veltrim
