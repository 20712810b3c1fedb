#pragma once

#include <kelvane/GitRepository/GitEvent.h>

#include <QObject>
#include <QPointer>

#include <memory>

namespace nemora {

class CommitListEventHandling;
class GitEventBridge;
class RepositoryContext;

// Reads the repository's git events beside the event router, only to close
// the branch popover, pulse a chip after a push or pull, or forget a deleted
// ref; it refreshes nothing. GUI thread; the context must outlive it. A
// handler that is a QObject is held weakly; any other must outlive it.
class CommitListCoordinator : public QObject {
    Q_OBJECT

public:
    CommitListCoordinator(RepositoryContext& context, CommitListEventHandling* handler, QObject* parent = nullptr);
    ~CommitListCoordinator() override;

    // Starts reading the events; a second call does nothing.
    void start();

    // What one event does to the handler.
    void handle(const kelvane::GitEvent& event);

private:
    CommitListEventHandling* liveHandler() const;

    RepositoryContext& context_;
    CommitListEventHandling* handler_;
    QPointer<QObject> handlerObject_;
    bool handlerIsObject_ = false;
    std::unique_ptr<GitEventBridge> subscription_;
};

}  // namespace nemora
