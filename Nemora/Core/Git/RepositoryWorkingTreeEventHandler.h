#pragma once

#include "Core/Utilities/Cancellation.h"

#include <QCoroTask>
#include <QObject>

namespace nemora {

class RepositoryContext;
class RepositorySelectionController;

// The event router's reload of the working tree, and what it does to the
// working-tree view afterwards. GUI thread; the collaborators must outlive it.
class RepositoryWorkingTreeEventHandler : public QObject {
    Q_OBJECT

public:
    RepositoryWorkingTreeEventHandler(RepositoryContext& context, RepositorySelectionController& selection,
                                      QObject* parent = nullptr)
        : QObject(parent), context_(context), selection_(selection) {}

    QCoro::Task<void> refresh(base::CancellationToken token);
    // Hides the view when the tree became clean and no operation is stopped.
    QCoro::Task<void> refreshAndHideIfClean(base::CancellationToken token);
    // Brings the view and the inspector forward.
    QCoro::Task<void> refreshAndShow(base::CancellationToken token);

private:
    RepositoryContext& context_;
    RepositorySelectionController& selection_;
};

}  // namespace nemora
