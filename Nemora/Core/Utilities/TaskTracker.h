#pragma once

#include "Core/Utilities/Cancellation.h"

#include <QList>

namespace nemora {

// Background tasks of a repository, known by their cancellation tokens, so
// that closing the repository cancels them all.
class TaskTracker {
public:
    // Forgets tasks already cancelled, then remembers this one.
    void track(CancellationToken task);
    void cancelAll();

    const QList<CancellationToken>& tasks() const { return tasks_; }

private:
    QList<CancellationToken> tasks_;
};

}  // namespace nemora
