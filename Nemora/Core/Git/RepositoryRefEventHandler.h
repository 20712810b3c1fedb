#pragma once

#include "Core/Utilities/Cancellation.h"

#include <QCoroTask>
#include <QObject>

namespace nemora {

class RepositoryContext;

// The event router's reload of branches, tags, HEAD and upstreams. GUI
// thread; the context must outlive it.
class RepositoryRefEventHandler : public QObject {
    Q_OBJECT

public:
    explicit RepositoryRefEventHandler(RepositoryContext& context, QObject* parent = nullptr)
        : QObject(parent), context_(context) {}

    QCoro::Task<void> refresh(base::CancellationToken token);
    // Branches and history, only where the fetch moved a ref.
    QCoro::Task<void> refreshAfterFetch(base::CancellationToken token);

private:
    RepositoryContext& context_;
};

}  // namespace nemora
