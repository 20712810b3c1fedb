#pragma once

#include <QCoroTask>

#include <exception>
#include <functional>

namespace nemora {

// Starts a task nobody awaits. QCoro drops the exception of such a task
// silently, so every failure goes to `onFailure` (typically
// ErrorReporting::showAlert, which ignores cancellations). The task runs
// until it ends; whatever it uses must outlive it. An empty `onFailure` is
// refused with std::invalid_argument before the task starts.
void startDetached(QCoro::Task<void> task, std::function<void(std::exception_ptr)> onFailure);

}  // namespace nemora
