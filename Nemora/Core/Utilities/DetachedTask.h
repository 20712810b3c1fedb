#pragma once

#include <QCoroTask>

#include <exception>
#include <functional>

class QObject;

namespace nemora {

// Starts a task nobody awaits. QCoro drops the exception of such a task
// silently, so every failure goes to `onFailure` (typically
// ErrorReporting::showAlert, which ignores cancellations). The task runs
// until it ends; whatever it uses must outlive it. An empty `onFailure` is
// refused with std::invalid_argument before the task starts.
void startDetached(QCoro::Task<void> task, std::function<void(std::exception_ptr)> onFailure);

// The same for a task started on behalf of `owner` (a view, a model), whose
// handler reaches what the owner keeps alive: once the owner is destroyed, a
// failure is dropped instead of reaching `onFailure`, and nothing of the owner
// is touched when the task ends. The task itself still runs to its end: each
// coroutine in it checks its own object after an await (LifetimeGuard). A null
// owner is refused like an empty handler.
void startDetached(const QObject* owner, QCoro::Task<void> task, std::function<void(std::exception_ptr)> onFailure);

// The failure handler of a task that deals with its own failures (it shows
// or records them, or keeps what is on screen). What still reaches here is
// either expected (a cancellation: the work is no longer wanted, its owner
// went) and dropped, or a fault the task did not foresee, which is logged
// with its text so that it never vanishes.
void logUnexpectedFailure(std::exception_ptr failure);

}  // namespace nemora
