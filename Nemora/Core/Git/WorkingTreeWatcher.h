#pragma once

#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/Clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>

namespace nemora {

class CrashReporting;
class RepositoryWatcher;
class WorkingTreeRefreshing;

// Keeps the working-tree lists current when files change outside the
// window: collapses each burst of folder reports into one reload after a
// quiet period, runs one reload at a time and remembers at most one more.
// When HEAD or a ref moved without an operation of the window (git in a
// terminal), it refreshes branches and commits after the working tree.
// Reload failures are recorded, never shown. GUI thread only.
class WorkingTreeWatcher final : public QObject {
    Q_OBJECT
public:
    using ReferencesRefresh = std::function<QCoro::Task<void>()>;

    WorkingTreeWatcher(WorkingTreeRefreshing& refresher, CrashReporting& crashReporter, Clock& clock,
                       Clock::Duration debounceDelay, QObject* parent = nullptr);
    ~WorkingTreeWatcher() override;

    // Branches and commits; without one, ref changes reload only the lists.
    void setReferencesRefresh(ReferencesRefresh refresh) { referencesRefresh_ = std::move(refresh); }

    // Watches `repositoryPath` (replacing any earlier folder) and returns
    // once its folders are watched.
    QCoro::Task<void> start(const QString& repositoryPath,
                            Clock::Duration folderLatency = Clock::Duration{500});
    // Ends the watching, the quiet period and any follow-up at once.
    void stop();

    // One report of the folder watcher: (re)starts the quiet period.
    void scheduleRefresh(bool referencesChanged = false);

    // The window's own git operations move refs too and refresh what they
    // change themselves; ref changes seen while one runs, or shortly after
    // it, are theirs.
    void beginOwnOperation();
    void endOwnOperation();

    // A batch of the folder watcher; `everything` after a lost event queue.
    void handleFolderReport(const QSet<QString>& paths, bool everything);

    bool isRefreshing() const { return refreshRunning_; }

private:
    bool ownOperationRecent() const;
    void requestRefresh();
    void startRefresh();
    QCoro::Task<void> runRefresh(std::uint64_t generation, bool references);
    void recordFailure(const std::exception_ptr& error);

    WorkingTreeRefreshing& refresher_;
    CrashReporting& crashReporter_;
    Clock& clock_;
    Clock::Duration debounceDelay_;
    ReferencesRefresh referencesRefresh_;

    QPointer<RepositoryWatcher> repositoryWatcher_;
    CancellationToken debounce_ = CancellationToken::none();
    std::uint64_t generation_ = 0;
    bool refreshRunning_ = false;
    bool needsFollowUpRefresh_ = false;
    bool referencesPending_ = false;
    int ownOperations_ = 0;
    Clock::TimePoint lastOwnOperationEnd_{};
    bool anyOwnOperationEnded_ = false;
};

}  // namespace nemora
