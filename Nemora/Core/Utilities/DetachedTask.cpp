#include "Core/Utilities/DetachedTask.h"

#include <QObject>
#include <QPointer>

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

void startDetached(const QObject* owner, QCoro::Task<void> task, std::function<void(std::exception_ptr)> onFailure) {
    if (!owner) throw std::invalid_argument("startDetached needs an owner");
    if (!onFailure) throw std::invalid_argument("startDetached needs a failure handler");
    // The handler's captures may have gone with the owner.
    startDetached(std::move(task), [owner = QPointer<const QObject>(owner), onFailure = std::move(onFailure)](
                                       std::exception_ptr failure) {
        if (owner) onFailure(failure);
    });
}

}  // namespace nemora
