#pragma once

#include "Core/Git/EngineClient.h"
#include "Core/Utilities/Cancellation.h"

#include <QCoroTask>
#include <QObject>

#include <string>

namespace nemora {

class RepositoryContext;

// The commit list's share of the event router's work: a new commit enters
// the list, a dropped one leaves it, or the history reloads. The commit
// manager's row signals let the list animate one row instead of resetting.
// GUI thread; the context must outlive it.
class RepositoryCommitEventHandler : public QObject {
    Q_OBJECT

public:
    explicit RepositoryCommitEventHandler(RepositoryContext& context, QObject* parent = nullptr);

    // Adds the commit in front; a commit the engine cannot read adds nothing.
    QCoro::Task<void> append(std::string id, base::CancellationToken token);
    void remove(const std::string& id);
    QCoro::Task<void> refresh(base::CancellationToken token);

private:
    RepositoryContext& context_;
    EngineClient engine_;
};

}  // namespace nemora
