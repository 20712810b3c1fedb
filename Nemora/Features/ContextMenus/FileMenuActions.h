#pragma once

#include "Core/Services/Analytics/AnalyticsSource.h"

#include <QCoroTask>

#include <functional>

namespace nemora {

class WorkingTreeViewModel;

// Menu items of the working-tree model: the call runs in a task nobody
// waits for, its failure shown by the model's reporter; nothing happens
// once the model is gone.
std::function<void()> runOnWorkingTree(WorkingTreeViewModel* viewModel,
                                       std::function<QCoro::Task<void>(WorkingTreeViewModel&)> call);

}  // namespace nemora
