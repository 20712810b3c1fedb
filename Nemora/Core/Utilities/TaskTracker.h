#pragma once

#include "Core/Utilities/Cancellation.h"

#include <QList>

namespace nemora {

// Background tasks of a repository, known by their cancellation tokens, so
// that closing the repository cancels them all.
class TaskTracker {
public:
    // Forgets tasks already cancelled, then remembers this one.
    void track(base::CancellationToken task);
    void cancelAll();

private:
    QList<base::CancellationToken> tasks_;
};

}  // namespace nemora
