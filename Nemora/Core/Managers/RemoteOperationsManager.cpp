/*
 * Runs the remote git work of one repository: fetching by hand or on a timer, pulling, pushing,
 * deleting remote tags and branches, and creating a hosted repository. Apart from fetching, the
 * user's operations go through refOperations_.perform, which lists them, refuses duplicates and
 * calls refreshAfterSync once the body succeeded; the pushing and pulling flags are mirrored from
 * that list. Both kinds of fetch share isFetching_ and lastFetchDate_, so they never overlap and a
 * manual one postpones the next automatic one. An authentication failure in the background pauses
 * automatic fetching until a user operation succeeds.
 */
#include "Core/Managers/RemoteOperationsManager.h"

#include "Core/Managers/BranchManager.h"
#include "Core/Managers/RefManager.h"
#include "Core/Managers/RefOperationTracker.h"
#include "Core/Managers/RemoteError.h"
#include "Core/Services/Analytics/AnalyticsType.h"
#include "Core/Services/Analytics/CrashReportArea.h"
#include "Core/Services/Analytics/CrashReporting.h"
#include "Core/Services/Hosting/GitHubAuthManaging.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/Observable.h"

#include <kelvane/GitCommand/GitError.h>

#include <QString>

#include <chrono>

namespace nemora {

namespace {

using RemoteName = std::optional<std::string>;
using BranchName = std::optional<std::string>;

constexpr auto origin = "origin";

// Full ref names, so a branch whose name starts with "+" is never read as a
// forced refspec and a tag of the same name is never pushed instead.
std::string localBranchRef(const std::string& branch) { return "refs/heads/" + branch; }

}  // namespace

RemoteOperationsManager::RemoteOperationsManager(std::shared_ptr<kelvane::GitRepositoryProtocol> repository,
                                                 std::filesystem::path repoURL, GitHubAuthManaging& authManager,
                                                 CrashReporting& crashReporter, RefOperationTracker& refOperations,
                                                 Clock& clock, QObject* parent)
    : QObject(parent),
      engine_(std::move(repository), this),
      repoURL_(std::move(repoURL)),
      authManager_(authManager),
      crashReporter_(crashReporter),
      refOperations_(refOperations),
      clock_(clock) {
    connect(&refOperations_, &RefOperationTracker::operationsChanged, this, &RemoteOperationsManager::updateSyncFlags);
    // The tracker may already list operations when it is handed in, and no signal would come for
    // those.
    updateSyncFlags();
}

RemoteOperationsManager::~RemoteOperationsManager() {
    // A loop without its manager has nothing left to do.
    stopAutoFetch();
    // Reaches a fetch already in flight, which runs under its own token and not under the timer's.
    stopBackgroundRuns();
}

void RemoteOperationsManager::stopBackgroundRuns() {
    backgroundRuns_.cancel();
    // A cancelled token stays cancelled, so a fresh one is needed for any later background fetch
    // to run.
    backgroundRuns_ = base::CancellationToken();
}

void RemoteOperationsManager::setBranchManager(BranchManager* manager) { branchManager_ = manager; }

void RemoteOperationsManager::setRefManager(RefManager* manager) { refManager_ = manager; }

std::optional<QString> RemoteOperationsManager::originURL() const {
    if (gitDirectory_) return GitHubRemote::originURLInGitFolder(QString::fromStdString(gitDirectory_->string()));
    return GitHubRemote::originURL(QString::fromStdString(repoURL_.string()));
}

// Stricter than hasOrigin, which asks only for a URL: an origin whose URL does not parse gives
// nothing here but still permits remote work.
std::optional<GitHubRemote> RemoteOperationsManager::originRemote() const {
    const auto url = originURL();
    if (!url) return std::nullopt;
    return GitHubRemote::parseURL(*url);
}

// Also empty while the branches are not loaded, in which case a push leaves the choice of branch
// to git.
std::optional<std::string> RemoteOperationsManager::currentBranch() const {
    if (!branchManager_ || !branchManager_->branches()) return std::nullopt;
    return branchManager_->branches()->current;
}

bool RemoteOperationsManager::hasOrigin() const {
    return originURL().has_value();
}

// git brings its own credentials (helpers, the SSH agent, a provider token
// handed over at sign-in): an origin is all remote work needs.
void RemoteOperationsManager::authorizeRemoteOperation() const {
    if (!hasOrigin()) throw RemoteError::noRemote(authManager_.connectedProvider());
}

void RemoteOperationsManager::userOperationSucceeded() { backgroundWorkPaused_ = false; }

void RemoteOperationsManager::noteBackgroundFailure(const std::exception_ptr& error) {
    // A cancelled run is an ordinary end, so it neither pauses the background work nor leaves a
    // record.
    if (!error || isCancellation(error)) return;
    try {
        std::rethrow_exception(error);
    } catch (const kelvane::GitError& git) {
        // Trying again every period would only fail the same way.
        if (git.kind() == kelvane::GitError::Case::authenticationFailed) backgroundWorkPaused_ = true;
    } catch (...) {
    }
    recordRefreshFailure(error, CrashReportOutcome::backgroundRefreshFailed, AnalyticsGitOperation::fetch);
}

void RemoteOperationsManager::setIsFetching(bool fetching) {
    if (assignIfChanged(isFetching_, fetching)) emit isFetchingChanged();
}

void RemoteOperationsManager::updateSyncFlags() {
    // Has to be read before the two flags change, or the comparison at the end would find no
    // difference.
    const bool wasSyncing = isSyncing();
    if (assignIfChanged(isPushing_, refOperations_.isRunning(RefOperation::Kind::push()))) emit isPushingChanged();
    if (assignIfChanged(isPulling_, refOperations_.isRunning(RefOperation::Kind::pull()))) emit isPullingChanged();
    if (wasSyncing != isSyncing()) emit isSyncingChanged();
}

// automatic fetch

void RemoteOperationsManager::setAutoFetchInterval(int minutes) {
    if (!assignIfChanged(autoFetchInterval_, minutes)) return;
    emit autoFetchIntervalChanged();
    restartAutoFetchTimer();
}

void RemoteOperationsManager::startAutoFetch() { restartAutoFetchTimer(); }

// The loop holds a copy of the token and ends at its next guard test or when its sleep is
// cancelled. A fetch that has already begun is not cut short by this, as it runs under
// backgroundRuns_.
void RemoteOperationsManager::stopAutoFetch() {
    if (autoFetchTask_) autoFetchTask_->cancel();
    autoFetchTask_.reset();
}

void RemoteOperationsManager::restartAutoFetchTimer() {
    // Stopping the old loop first keeps two loops from running side by side after a change of
    // interval.
    stopAutoFetch();
    // An interval below one minute means no automatic fetch, so the old loop is stopped and none
    // is started.
    if (autoFetchInterval_ < 1) return;
    base::CancellationToken token;
    autoFetchTask_ = token;
    const Clock::Duration period = std::chrono::minutes(autoFetchInterval_);
    startDetached(this, autoFetchLoop(period, token), [this](std::exception_ptr error) {
        // fetchIfNeeded records its own failures; what is left is the loop
        // being stopped.
        if (isCancellation(error)) return;
        noteBackgroundFailure(error);
    });
}

QCoro::Task<void> RemoteOperationsManager::autoFetchLoop(Clock::Duration period, base::CancellationToken token) {
    LifetimeGuard guard(this, token);
    while (guard) {
        // The sleep comes first, so the first check happens one full period after the start. The
        // next sleep begins only when the check has ended, so checks of one loop never overlap.
        co_await clock_.sleep(period, token);
        // During the sleep the manager may have been destroyed or the loop stopped, so this is
        // tested before fetchIfNeeded touches a member.
        if (!guard) co_return;
        auto check = fetchIfNeeded();
        co_await std::move(check);
    }
}

QCoro::Task<void> RemoteOperationsManager::fetchIfNeeded() {
    if (isFetching_ || backgroundWorkPaused_) co_return;
    if (autoFetchInterval_ < 1) co_return;
    if (lastFetchDate_) {
        // With an interval of 5 minutes and a manual fetch finished at minute 3, the check at
        // minute 5 sees 2 minutes elapsed and skips; the one at minute 10 sees 7 and fetches.
        const auto elapsed = clock_.now() - *lastFetchDate_;
        if (elapsed < std::chrono::minutes(autoFetchInterval_)) co_return;
    }
    setIsFetching(true);
    LifetimeGuard guard(this);
    std::exception_ptr failure;
    try {
        auto fetching = performFetch(true);
        co_await std::move(fetching);
    } catch (...) {
        // Kept instead of handled here, so that the fetching flag is cleared on failure as well as
        // on success.
        failure = std::current_exception();
    }
    // Has to precede every use of a member, since the manager may have been destroyed while the
    // fetch was suspended.
    guard.throwIfGone();
    setIsFetching(false);
    // Gets a null pointer after a successful fetch and then does nothing. A failure stops here, so
    // the loop goes on to its next period.
    noteBackgroundFailure(failure);
}

QCoro::Task<void> RemoteOperationsManager::fetch() {
    // A fetch already running, automatic or manual, makes this return without an error and without
    // waiting for it.
    if (isFetching_) co_return;
    setIsFetching(true);
    LifetimeGuard guard(this);
    std::exception_ptr failure;
    try {
        auto fetching = performFetch(false);
        co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    guard.throwIfGone();
    setIsFetching(false);
    // Unlike the automatic fetch, the failure goes to the caller and is not recorded here; the
    // pause is lifted only when nothing was thrown.
    if (failure) std::rethrow_exception(failure);
    userOperationSucceeded();
}

QCoro::Task<void> RemoteOperationsManager::performFetch(bool unattended) {
    // Without an origin nothing runs, silently, and the check counts as done.
    if (!hasOrigin()) {
        lastFetchDate_ = clock_.now();
        co_return;
    }
    if (unattended) {
        // Ends with the session, which does not wait for it.
        co_await engine_.callRemote(backgroundRuns_, &kelvane::RemoteWritable::fetchUnattended, RemoteName(), true,
                                    backgroundRuns_);
    } else {
        co_await engine_.callRemote(base::CancellationToken::none(), &kelvane::RemoteWritable::fetch, RemoteName(), true,
                                    base::CancellationToken::none());
    }
    // Reached only when the engine call did not throw, so a failed fetch leaves the old date and
    // does not postpone the next attempt.
    lastFetchDate_ = clock_.now();
}

// tracked operations

QCoro::Task<void> RemoteOperationsManager::pull() {
    auto pulling = refOperations_.perform(
        RefOperation::Kind::pull(), currentBranch(), [this] { return pullBody(); },
        [this] { return refreshAfterSync(AnalyticsGitOperation::pull, true); });
    // perform gives false for a refused duplicate, and that value is dropped: a second pull during
    // the first one ends quietly, without an error. The other tracked operations treat it the same
    // way.
    co_await std::move(pulling);
}

QCoro::Task<void> RemoteOperationsManager::pullBody() {
    // Tested within the body rather than before perform, so a missing origin takes the path of any
    // other failure: the entry is removed, the reload is skipped and the error reaches the caller.
    authorizeRemoteOperation();
    co_await engine_.callRemote(base::CancellationToken::none(), &kelvane::RemoteWritable::pull, RemoteName(), BranchName(),
                                base::CancellationToken::none());
}

QCoro::Task<void> RemoteOperationsManager::push() { return trackedPush(currentBranch(), false); }

QCoro::Task<void> RemoteOperationsManager::push(std::string branch) { return trackedPush(std::move(branch), false); }

QCoro::Task<void> RemoteOperationsManager::forcePush() { return trackedPush(currentBranch(), true); }

QCoro::Task<void> RemoteOperationsManager::trackedPush(std::optional<std::string> branch, bool force) {
    // A plain function returning a task, not a coroutine: the authorization runs at once when
    // perform calls it, and pushBranch takes its own copy of the branch name.
    auto body = [this, branch, force]() -> QCoro::Task<void> {
        authorizeRemoteOperation();
        return pushBranch(branch, force);
    };
    auto pushing = refOperations_.perform(RefOperation::Kind::push(), branch, body,
                                          [this] { return refreshAfterSync(AnalyticsGitOperation::push, false); });
    co_await std::move(pushing);
}

// Chooses among three pushes: no branch leaves everything to git, a known upstream gets an
// explicit refspec, and a branch without one goes to origin under its own name.
QCoro::Task<void> RemoteOperationsManager::pushBranch(std::optional<std::string> branch, bool force) {
    if (!branch) {
        // No current branch: git decides by its own defaults.
        co_await engine_.callRemote(base::CancellationToken::none(), &kelvane::BranchWritable::push, RemoteName(),
                                    BranchName(), false, force, base::CancellationToken::none());
        co_return;
    }
    std::optional<kelvane::Upstream> upstream;
    // Without a branch manager no upstream can be looked up, and the branch is then treated as
    // having none.
    if (branchManager_) {
        LifetimeGuard guard(this);
        auto lookup = branchManager_->upstream(*branch);
        upstream = co_await std::move(lookup);
        guard.throwIfGone();
    }
    if (upstream) {
        // This branch onto its upstream's branch, which may have another name.
        const std::string refspec = localBranchRef(*branch) + ":" + localBranchRef(upstream->branch);
        co_await engine_.callRemote(base::CancellationToken::none(), &kelvane::BranchWritable::push,
                                    RemoteName(upstream->remote), BranchName(refspec), false, force,
                                    base::CancellationToken::none());
        co_return;
    }
    co_await engine_.callRemote(base::CancellationToken::none(), &kelvane::BranchWritable::push, RemoteName(origin),
                                BranchName(localBranchRef(*branch)), true, force, base::CancellationToken::none());
}

QCoro::Task<void> RemoteOperationsManager::pushTag(std::string name, bool force) {
    auto pushing = refOperations_.perform(
        RefOperation::Kind::remote(RemoteRefAction::push, RemoteRefKind::tag), name,
        [this, name, force] { return pushTagBody(name, force); },
        [this] { return refreshAfterSync(AnalyticsGitOperation::pushTag, false); });
    co_await std::move(pushing);
}

QCoro::Task<void> RemoteOperationsManager::pushTagBody(std::string name, bool force) {
    authorizeRemoteOperation();
    // The cast picks one overload of pushTag, as the address of an overloaded member is ambiguous
    // when passed to a template.
    co_await engine_.callRemote(
        base::CancellationToken::none(),
        static_cast<void (kelvane::TagWritable::*)(const std::string&, const std::string&, bool)>(
            &kelvane::TagWritable::pushTag),
        name, std::string(origin), force);
    // Runs only after the push succeeded and adds the name straight to the cached set, so the tag
    // shows as remote without asking origin again.
    if (refManager_) refManager_->insertRemoteTagName(name);
}

QCoro::Task<void> RemoteOperationsManager::deleteRemoteTag(std::string name) {
    auto deleting = refOperations_.perform(
        RefOperation::Kind::remote(RemoteRefAction::delete_, RemoteRefKind::tag), name,
        [this, name] { return deleteRemoteTagBody(name); },
        [this] { return refreshAfterSync(AnalyticsGitOperation::deleteRemoteTag, false); });
    co_await std::move(deleting);
}

QCoro::Task<void> RemoteOperationsManager::deleteRemoteTagBody(std::string name) {
    authorizeRemoteOperation();
    co_await engine_.callRemote(base::CancellationToken::none(), &kelvane::TagWritable::deleteRemoteTag, name,
                                std::string(origin));
    // Comes after the deletion, so a failed one leaves the name in the set.
    if (refManager_) refManager_->removeRemoteTagName(name);
}

QCoro::Task<void> RemoteOperationsManager::deleteRemoteBranch(std::string name,
                                                               std::optional<std::string> expectedCommit) {
    auto deleting = refOperations_.perform(
        RefOperation::Kind::remote(RemoteRefAction::delete_, RemoteRefKind::branch), name,
        [this, name, expectedCommit] { return deleteRemoteBranchBody(name, expectedCommit); },
        [this] { return refreshAfterSync(AnalyticsGitOperation::deleteRemoteBranch, false); });
    co_await std::move(deleting);
}

QCoro::Task<void> RemoteOperationsManager::deleteRemoteBranchBody(std::string name,
                                                                   std::optional<std::string> expectedCommit) {
    authorizeRemoteOperation();
    co_await engine_.callRemote(base::CancellationToken::none(), &kelvane::BranchWritable::deleteRemoteBranch, name,
                                expectedCommit);
}

QCoro::Task<void> RemoteOperationsManager::createAndPush(QString name, bool isPrivate) {
    // No origin test: the repository is expected to have none. Creating it
    // on the provider is the one remote step that needs the account.
    if (!authManager_.isAuthenticated()) throw RemoteError::requiresAuthentication();
    // Read once, before the repository is created, so a checkout made during the network call does
    // not change which branch is listed and pushed.
    const auto branch = currentBranch();
    // Listed as a push, so it is refused while any push runs and holds off other pushes until it
    // is done.
    auto creating = refOperations_.perform(
        RefOperation::Kind::push(), branch, [this, name, isPrivate, branch] {
            return createAndPushBody(name, isPrivate, branch);
        },
        [this] { return refreshAfterSync(AnalyticsGitOperation::createRemote, false); });
    co_await std::move(creating);
}

// The order is fixed: create the repository, check the answer, add origin, push. Each step needs
// the one before it, and a throw skips the rest. When only the push fails, origin is already set,
// so a later ordinary push can carry on from there.
QCoro::Task<void> RemoteOperationsManager::createAndPushBody(QString name, bool isPrivate,
                                                             std::optional<std::string> branch) {
    const GitAuthProvider provider = authManager_.connectedProvider();
    LifetimeGuard guard(this);
    auto creating = authManager_.createRepo(name, isPrivate);
    const CreateRepoResponse created = co_await std::move(creating);
    guard.throwIfGone();
    // The answer comes from the network: anything but https on the provider's
    // host (another host, git's "ext::" command transport) never reaches git.
    if (!isAcceptedCloneURL(created.cloneURL, provider)) throw RemoteError::unexpectedCloneURL(provider);
    co_await engine_.call(&kelvane::RemoteWritable::addRemote, std::string(origin), created.cloneURL.toStdString(),
                          repoURL_);
    // Stays empty without a current branch, which leaves the choice to git as in pushBranch.
    BranchName target;
    if (branch) target = localBranchRef(*branch);
    co_await engine_.callRemote(base::CancellationToken::none(), &kelvane::BranchWritable::push, RemoteName(origin), target,
                                true, false, base::CancellationToken::none());
}

bool RemoteOperationsManager::isAcceptedCloneURL(const QString& url, GitAuthProvider provider) {
    // The closing slash ends the host name: with the host example.com, a URL on example.com.other
    // does not match. The comparison is case-sensitive and starts at the scheme, so a user name
    // before the host or a capital letter in it is refused too.
    const QString prefix = QStringLiteral("https://") + host(provider) + QLatin1Char('/');
    // A URL equal to the prefix names a host but no repository, so something must follow the
    // slash.
    if (!url.startsWith(prefix) || url.size() == prefix.size()) return false;
    // No blanks or control characters: git would read them in ways a URL
    // never needs.
    for (const QChar character : url) {
        // Refuses code units up to the space, 0x20, and the delete character, 0x7f: a tab, 0x09,
        // fails while a hyphen, 0x2d, passes.
        if (character.unicode() <= 0x20 || character.unicode() == 0x7f) return false;
    }
    return true;
}

// reloads and records

QCoro::Task<void> RemoteOperationsManager::refreshAfterSync(AnalyticsGitOperation operation, bool withCommits) {
    // Runs only after the user's operation succeeded: origin takes our
    // credentials again, so the automatic fetch may too.
    userOperationSucceeded();
    LifetimeGuard guard(this);
    std::exception_ptr failure;
    try {
        // The callable is copied into a local that lives across the suspension, so what it
        // captured stays alive even if the member is replaced or destroyed meanwhile.
        if (auto refresh = refreshRefs_) {
            auto refreshing = refresh();
            co_await std::move(refreshing);
            // The manager may have gone during the reload of the refs, and refreshCommits_ is a
            // member read next.
            guard.throwIfGone();
        }
        // The commits come after the refs, and a failed reload of the refs skips them, since both
        // share one try.
        if (withCommits) {
            if (auto refresh = refreshCommits_) {
                auto refreshing = refresh();
                co_await std::move(refreshing);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The one throw that can leave after the reloads: it ends the coroutine when the manager is
    // gone, before crashReporter_ is reached through it.
    guard.throwIfGone();
    // The operation itself succeeded; a failed reload only leaves a record.
    if (failure && !isCancellation(failure)) {
        recordRefreshFailure(failure, CrashReportOutcome::postOperationRefreshFailed, operation);
    }
}

// Reports the error by its analytics type along with three fixed raw values for area, outcome and
// operation; no message text is added here.
void RemoteOperationsManager::recordRefreshFailure(const std::exception_ptr& error, CrashReportOutcome outcome,
                                                   AnalyticsGitOperation operation) {
    crashReporter_.record(analyticsType(error), AnalyticsProperties{
                                                    {QStringLiteral("area"),
                                                     AnalyticsValue::string(rawValue(CrashReportArea::remoteRefresh))},
                                                    {QStringLiteral("outcome"), AnalyticsValue::string(rawValue(outcome))},
                                                    {QStringLiteral("operation"), AnalyticsValue::string(rawValue(operation))},
                                                });
}

}  // namespace nemora
