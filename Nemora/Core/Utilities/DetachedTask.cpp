#include "Core/Utilities/DetachedTask.h"

#include <stdexcept>

namespace nemora {

namespace {

QCoro::Task<void> runCatchingEverything(QCoro::Task<void> task, std::function<void(std::exception_ptr)> onFailure) {
    std::exception_ptr failure;
    try {
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) onFailure(failure);
}

}  // namespace

void startDetached(QCoro::Task<void> task, std::function<void(std::exception_ptr)> onFailure) {
    if (!onFailure) throw std::invalid_argument("startDetached needs a failure handler");
    // The wrapper's own Task object may go at once: QCoro then frees the
    // coroutine when it finishes.
    runCatchingEverything(std::move(task), std::move(onFailure));
}

}  // namespace nemora
