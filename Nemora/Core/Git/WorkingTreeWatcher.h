#pragma once

#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/Clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <exception>
#include <functional>

namespace nemora {

class CrashReporting;
class RepositoryWatcher;
class WorkingTreeRefreshing;

// Keeps the working-tree lists current when files change outside the
// window: collapses each burst of folder reports into one reload after a
// quiet period, runs one reload at a time and remembers at most one more.
// When HEAD, a ref or the stash list may have moved, it refreshes the
// references after the working tree; that refresh compares what it reads
// with what the window shows, so the window's own moves cost one read. An
// index write reloads the lists only when the index's entries changed (git
// in a terminal staged something), not when git only refreshed the file
// statistics it keeps (any `git status` that may take the index lock does). Reload failures are recorded, never shown.
// GUI thread only.
class WorkingTreeWatcher final : public QObject {
    Q_OBJECT
public:
    using ReferencesRefresh = std::function<QCoro::Task<void>()>;

    WorkingTreeWatcher(WorkingTreeRefreshing& refresher, CrashReporting& crashReporter, Clock& clock,
                       Clock::Duration debounceDelay, QObject* parent = nullptr);
    ~WorkingTreeWatcher() override;

    // Branches, stashes and commits; without one, ref changes reload only
    // the lists.
    void setReferencesRefresh(ReferencesRefresh refresh) { referencesRefresh_ = std::move(refresh); }

    // Reads the index's entries, watches `repositoryPath` (replacing any
    // earlier folder) and returns once its folders are watched. `gitFolder`
    // is the repository's where git is told it (RepositoryWatcher::setGitFolder).
    QCoro::Task<void> start(QString repositoryPath, QString gitFolder = QString(),
                            Clock::Duration folderLatency = Clock::Duration{500});
    // Ends the watching, the quiet period and any follow-up at once.
    void stop();

    // One report of the folder watcher: (re)starts the quiet period.
    void scheduleRefresh(bool referencesChanged = false);

    // A batch of the folder watcher; `everything` after a lost event queue.
    void handleFolderReport(const QSet<QString>& paths, bool everything);

signals:
    // The repository's folder was deleted, moved or renamed.
    void repositoryFolderGone();
    // A reload (and the reread of references it carried) ended with no
    // follow-up due.
    void refreshesSettled();

private:
    void checkIndex();
    QCoro::Task<void> runIndexCheck(std::uint64_t generation);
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
    base::CancellationToken debounce_ = base::CancellationToken::none();
    std::uint64_t generation_ = 0;
    bool refreshRunning_ = false;
    bool needsFollowUpRefresh_ = false;
    bool referencesPending_ = false;
    std::filesystem::path indexFile_;
    // A digest of the index entries last read; none while unreadable.
    std::optional<std::size_t> indexEntries_;
    bool indexCheckRunning_ = false;
    bool indexCheckAgain_ = false;
};

}  // namespace nemora
