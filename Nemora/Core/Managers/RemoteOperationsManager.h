#pragma once

#include "Core/Git/EngineClient.h"
#include "Core/Services/Analytics/AnalyticsGitOperation.h"
#include "Core/Services/Analytics/CrashReportOutcome.h"
#include "Core/Services/Hosting/GitHubRemote.h"
#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/Clock.h"

#include <kelvane/Protocols/GitRepositoryProtocol.h>

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nemora {

class BranchManager;
class CrashReporting;
class GitHubAuthManaging;
class RefManager;
class RefOperationTracker;

// Everything that talks to the `origin` remote of one open repository: fetch,
// pull, push and force push, tag pushes, remote deletions, creating a hosted
// repository with its first push, and the automatic fetch. Remote work needs
// an `origin` remote (any host, or a path) and runs with git's own
// credentials; only creating a hosted repository needs a signed-in account.
// Work nobody started (the automatic fetch, the tag lookup at open) never
// asks for credentials; when it cannot sign in, the failure is recorded and
// the automatic fetch rests until a remote operation the user started
// succeeds. Branch and tag work
// runs through the ref-operation tracker, so duplicates are refused and the
// views show progress. Git failures reach the caller; failures of the reloads
// after a success and of the automatic fetch are only sent to the crash
// reporter (area "remote_refresh"). Lives on the GUI thread.
class RemoteOperationsManager : public QObject {
    Q_OBJECT

public:
    using Refresh = std::function<QCoro::Task<void>()>;

    static constexpr int defaultAutoFetchInterval = 5;

    // The sign-in manager, the crash reporter, the tracker and the clock must
    // outlive the manager.
    RemoteOperationsManager(std::shared_ptr<kelvane::GitRepositoryProtocol> repository, std::filesystem::path repoURL,
                            GitHubAuthManaging& authManager, CrashReporting& crashReporter,
                            RefOperationTracker& refOperations, Clock& clock = Clock::steady(),
                            QObject* parent = nullptr);
    ~RemoteOperationsManager() override;

    // The repository's git folder where it is not the work tree's ".git"
    // (core.worktree elsewhere): its origin is read there.
    void setGitDirectory(std::filesystem::path gitDirectory) { gitDirectory_ = std::move(gitDirectory); }

    // Wired by the repository context; held weakly.
    void setBranchManager(BranchManager* manager);
    void setRefManager(RefManager* manager);
    void setRefreshRefs(Refresh refresh) { refreshRefs_ = std::move(refresh); }
    void setRefreshCommits(Refresh refresh) { refreshCommits_ = std::move(refresh); }

    // Read from the config file on every use, so an edit counts at once.
    std::optional<GitHubRemote> originRemote() const;
    bool hasOrigin() const;

    // True after work nobody started could not sign in to origin, until a
    // remote operation the user started succeeds.
    bool isBackgroundWorkPaused() const { return backgroundWorkPaused_; }
    // Records a failure of background remote work (never shown); an
    // authentication failure pauses it.
    void noteBackgroundFailure(const std::exception_ptr& error);

    bool isFetching() const { return isFetching_; }
    bool isPushing() const { return isPushing_; }
    bool isPulling() const { return isPulling_; }
    bool isSyncing() const { return isPushing_ || isPulling_; }

    // Minutes between automatic fetches; below 1 is off. A change restarts
    // the loop with the new period.
    int autoFetchInterval() const { return autoFetchInterval_; }
    void setAutoFetchInterval(int minutes);

    // (Re)starts the loop: the first check comes one full period later.
    void startAutoFetch();
    void stopAutoFetch();
    // Ends the automatic fetch's git, if one runs (its session ends); later
    // checks run as before.
    void stopBackgroundRuns();

    // Fetches, without asking for credentials, when no fetch completed yet or
    // the last one is at least one interval old, unless background work is
    // paused. A failure is only recorded; only base::CancellationError (the
    // manager went away meanwhile) leaves it.
    QCoro::Task<void> fetchIfNeeded();
    // Fetches now unless a fetch runs. Without an origin, fetches nothing and
    // succeeds.
    QCoro::Task<void> fetch();
    QCoro::Task<void> pull();
    // The current branch, to its upstream when it has one, else to origin
    // with the upstream set.
    QCoro::Task<void> push();
    QCoro::Task<void> push(std::string branch);
    QCoro::Task<void> forcePush();
    QCoro::Task<void> pushTag(std::string name, bool force);
    QCoro::Task<void> deleteRemoteTag(std::string name);
    // `name` as the remote branch list shows it ("origin/feature");
    // `expectedCommit`, where the user saw it: it goes only while it is there.
    QCoro::Task<void> deleteRemoteBranch(std::string name, std::optional<std::string> expectedCommit);
    // Creates the repository on the connected provider, adds it as origin
    // and pushes the current branch there with its upstream set.
    QCoro::Task<void> createAndPush(QString name, bool isPrivate);

    // Whether a clone URL a provider answered with may become `origin`:
    // only https on the provider's own host.
    static bool isAcceptedCloneURL(const QString& url, GitAuthProvider provider);

signals:
    void isFetchingChanged();
    void isPushingChanged();
    void isPullingChanged();
    void isSyncingChanged();
    void autoFetchIntervalChanged();

private:
    // The origin's URL, from the repository's config file.
    std::optional<QString> originURL() const;
    std::optional<std::string> currentBranch() const;
    void authorizeRemoteOperation() const;
    void userOperationSucceeded();
    void setIsFetching(bool fetching);
    void updateSyncFlags();
    void restartAutoFetchTimer();
    QCoro::Task<void> performFetch(bool unattended);
    QCoro::Task<void> pushBranch(std::optional<std::string> branch, bool force);
    QCoro::Task<void> trackedPush(std::optional<std::string> branch, bool force);
    QCoro::Task<void> pullBody();
    QCoro::Task<void> pushTagBody(std::string name, bool force);
    QCoro::Task<void> deleteRemoteTagBody(std::string name);
    QCoro::Task<void> deleteRemoteBranchBody(std::string name, std::optional<std::string> expectedCommit);
    QCoro::Task<void> createAndPushBody(QString name, bool isPrivate, std::optional<std::string> branch);
    // Reloads after a successful operation; a failure is recorded, not thrown.
    QCoro::Task<void> refreshAfterSync(AnalyticsGitOperation operation, bool withCommits);
    void recordRefreshFailure(const std::exception_ptr& error, CrashReportOutcome outcome, AnalyticsGitOperation operation);

    // Until the token is cancelled or this is gone.
    QCoro::Task<void> autoFetchLoop(Clock::Duration period, base::CancellationToken token);

    EngineClient engine_;
    std::filesystem::path repoURL_;
    std::optional<std::filesystem::path> gitDirectory_;
    GitHubAuthManaging& authManager_;
    CrashReporting& crashReporter_;
    RefOperationTracker& refOperations_;
    Clock& clock_;
    std::optional<base::CancellationToken> autoFetchTask_;
    base::CancellationToken backgroundRuns_;
    std::optional<Clock::TimePoint> lastFetchDate_;
    QPointer<BranchManager> branchManager_;
    QPointer<RefManager> refManager_;
    Refresh refreshRefs_;
    Refresh refreshCommits_;
    bool isFetching_ = false;
    bool isPushing_ = false;
    bool isPulling_ = false;
    bool backgroundWorkPaused_ = false;
    int autoFetchInterval_ = defaultAutoFetchInterval;
};

}  // namespace nemora
