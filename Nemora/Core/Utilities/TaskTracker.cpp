/*
 * Sweeps out cancelled tokens as each new one arrives; the others stay until cancelAll cancels and
 * clears them.
 */
#include "Core/Utilities/TaskTracker.h"

namespace nemora {

void TaskTracker::track(base::CancellationToken task) {
    tasks_.removeIf([](const base::CancellationToken& tracked) { return tracked.isCancelled(); });
    tasks_.append(std::move(task));
}

void TaskTracker::cancelAll() {
    for (const auto& task : tasks_) task.cancel();
    tasks_.clear();
}

}  // namespace nemora
