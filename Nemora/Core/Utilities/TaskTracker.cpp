#include "Core/Utilities/TaskTracker.h"

namespace nemora {

void TaskTracker::track(CancellationToken task) {
    tasks_.removeIf([](const CancellationToken& tracked) { return tracked.isCancelled(); });
    tasks_.append(std::move(task));
}

void TaskTracker::cancelAll() {
    for (const auto& task : tasks_) task.cancel();
    tasks_.clear();
}

}  // namespace nemora
