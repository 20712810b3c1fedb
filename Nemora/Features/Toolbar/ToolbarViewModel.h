#pragma once

#include "Core/Domain/BranchSyncStatus.h"
#include "Core/Utilities/CoalescedValue.h"
#include "Features/Toolbar/ToolbarState.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace nemora {

class RepositorySession;

// The model behind the repository window's toolbar and its create form. It
// keeps nothing of its own: each getter reads the session, and `state()`
// gathers them once per event-loop turn for the view, published only when it
// changed. Every command runs through the session's actions with the source
// `toolbar`; their failures are the actions' to show. GUI thread; the session
// must outlive it.
class ToolbarViewModel : public QObject {
    Q_OBJECT

public:
    explicit ToolbarViewModel(RepositorySession& session, QObject* parent = nullptr);

    RepositorySession& session() const { return session_; }

    bool isFetching() const;
    bool isPulling() const;
    bool isPushing() const;
    bool isSyncing() const;
    std::optional<std::string> currentBranchName() const;
    BranchSyncStatus branchSyncStatus() const;
    bool canPull() const;
    bool canPush() const;
    bool isAheadOfRemote() const;
    std::int64_t behindCount() const;
    std::int64_t aheadCount() const;
    bool canUndo() const;
    bool canRedo() const;
    std::optional<QString> undoActionName() const;
    std::optional<QString> redoActionName() const;

    // All of the above, as of the last turn that changed any of it.
    const ToolbarState& state() const { return state_.value(); }
    // Reads the session now; what `state()` becomes on the next turn.
    ToolbarState currentState() const;

    void toggleInspector();

    // A new branch, checked out: at HEAD without a ref, else at that commit
    // or ref.
    QCoro::Task<void> createBranch(QString name, std::optional<QString> ref);
    // No message: a lightweight tag.
    QCoro::Task<void> createTag(QString name, QString ref, std::optional<QString> message);
    QCoro::Task<void> fetch();
    QCoro::Task<void> pull();
    QCoro::Task<void> push();
    QCoro::Task<void> undo();
    QCoro::Task<void> redo();

signals:
    void stateChanged();

private:
    void observe();

    RepositorySession& session_;
    CoalescedValue<ToolbarState> state_;
};

}  // namespace nemora
