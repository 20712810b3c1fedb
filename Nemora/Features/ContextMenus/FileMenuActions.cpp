/*
 * Wraps a coroutine call on the working-tree model as a plain menu callback, checking at click
 * time that the model still exists.
 */
#include "Features/ContextMenus/FileMenuActions.h"

#include "Core/Services/ErrorReporting.h"
#include "Core/Utilities/DetachedTask.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"

#include <QPointer>

namespace nemora {

std::function<void()> runOnWorkingTree(WorkingTreeViewModel* viewModel,
                                       std::function<QCoro::Task<void>(WorkingTreeViewModel&)> call) {
    return [model = QPointer<WorkingTreeViewModel>(viewModel), call = std::move(call)] {
        if (!model) return;
        auto task = call(*model);
        // The reporter's address is taken while the model is known to exist, so the failure
        // handler need not go through `model`.
        startDetached(model, std::move(task),
                      [reporter = &model->errorReporter()](std::exception_ptr error) { reporter->showAlert(error); });
    };
}

}  // namespace nemora
