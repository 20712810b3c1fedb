/*
 * Decides which repository is on screen and moves the route between welcome, loading and
 * repository. Every open goes through open(), which takes a request number, locates the folder,
 * starts a session held in opening_ and, if no newer request has come, hands it to showOpened().
 * The repository on screen keeps its session until then, so a failed open can fall back to it.
 * Start failures leave open() as RepositoryOpenFailure, and its callers unwrap them to settle the
 * workspace, the route and the alert. Replaced sessions and view models pass through retire(),
 * which destroys them later from the event loop. Coroutines that use the coordinator after a
 * suspension first check a LifetimeGuard, because it can be destroyed while they wait.
 */
#include "App/Coordinator/AppCoordinator.h"

#include "App/Coordinator/AppEnvironment.h"
#include "App/Coordinator/NotARepositoryError.h"
#include "App/Coordinator/RepositoryOpenFailure.h"
#include "App/Coordinator/RepositoryViewModels.h"
#include "App/Coordinator/TerminalLauncher.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Services/Analytics/AccountAnalyticsEvent.h"
#include "Core/Services/Analytics/AnalyticsType.h"
#include "Core/Services/Analytics/AppAnalyticsEvent.h"
#include "Core/Services/Analytics/CrashReporting.h"
#include "Core/Services/Analytics/ObservabilityReporting.h"
#include "Core/Services/Analytics/WorkspaceAnalyticsEvent.h"
#include "Core/Services/Authentication/SignInPrompt.h"
#include "Core/Services/ErrorPresenter.h"
#include "Core/Services/Hosting/GitHubAuthManager.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/SoftwareUpdate/SoftwareUpdateManager.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Services/WorkspaceService.h"
#include "Core/Utilities/BlockingCall.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/Localized.h"
#include "Features/Conflict/Batch/ConflictBatchResolveFlow.h"

#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitRepository/GitRepository.h>

#include <QCollator>
#include <QDir>
#include <QFileDialog>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace nemora {

namespace {

using kelvane::GitError;

// A task that is finished as soon as it runs, for a handler that must return a task but has
// nothing to await.
QCoro::Task<void> completed() { co_return; }

// The folder a clone goes into, or nothing when the address gives no name
// that makes a new folder. An address starting with "-" is no address.
std::optional<std::string> cloneFolderName(const QString& urlString) {
    // Trimmed before the dash test, so "  --x" is refused just like "--x"; on git's command line a
    // leading dash would read as an option.
    const QString url = urlString.trimmed();
    if (url.isEmpty() || url.startsWith(QLatin1Char('-'))) return std::nullopt;
    auto name = kelvane::GitRepository::repoName(url.toStdString());
    // "." and ".." would clone into the parent folder or above it.
    if (!name || name->empty() || *name == "." || *name == "..") return std::nullopt;
    return name;
}

std::unique_ptr<RepositorySession> realSession(const std::shared_ptr<AppEnvironment>& env,
                                               const kelvane::RepositoryLocation& location,
                                               RepositorySession::SignInHandler onNeedsAuth) {
    auto context = std::make_unique<RepositoryContext>(location, env->authManager(), env->crashReporter());
    // The flows are made from *context before its unique_ptr is moved into the session. The move
    // leaves the context itself at the same address, so references to it stay good.
    auto resolveFlows =
        ConflictBatchResolveFlow::factory(*context, env->analyticsReporter(), Clock::steady());
    return std::make_unique<RepositorySession>(std::move(context), env->errorPresenter(), env->analyticsReporter(),
                                               env->crashReporter(), std::move(onNeedsAuth), Clock::steady(),
                                               std::move(resolveFlows));
}

// Returns an empty string when the user cancels, which openRepo() takes as no choice.
QString chooseFolderInPanel() {
    return QFileDialog::getExistingDirectory(nullptr, Localized(QStringLiteral("app.menu.openRepo")), QString(),
                                             QFileDialog::ShowDirsOnly);
}

// Holds the environment by shared_ptr so that it outlives the wait. The user is read only after
// the fetch has ended; with no user the reported ID is cleared.
QCoro::Task<void> loadCurrentUser(std::shared_ptr<AppEnvironment> env) {
    auto fetching = env->authManager().fetchCurrentUser();
    co_await std::move(fetching);
    const auto& user = env->authManager().currentUser();
    env->observabilityReporter().setUserID(user ? std::optional<QString>(user->login) : std::nullopt);
}

// The task returns nothing, as ErrorReporting::Work expects, so the outcome travels through
// didComplete. If handleCallback() throws, the flag keeps the false it was given at the start.
QCoro::Task<void> completeSignIn(std::shared_ptr<AppEnvironment> env, QUrl url, std::shared_ptr<bool> didComplete) {
    auto completing = env->authManager().handleCallback(url);
    *didComplete = co_await std::move(completing);
    // Forged or stale callbacks are dropped by the manager and stay unreported.
    if (*didComplete) env->analyticsReporter().track(AccountAnalyticsEvent::signInCompleted());
}

// A superseded open's failure is nobody's concern; another one's own error is.
std::optional<std::exception_ptr> failureToHandle(const std::exception_ptr& error) {
    // An exception_ptr can only be examined by rethrowing it. A RepositoryOpenFailure is unwrapped
    // so that callers can test the type of the error inside; an error thrown before open() wrapped
    // it passes through unchanged.
    try {
        std::rethrow_exception(error);
    } catch (const RepositoryOpenFailure& failure) {
        if (failure.wasSuperseded()) return std::nullopt;
        return failure.underlying();
    } catch (...) {
        return error;
    }
}

}  // namespace

AppCoordinator::AppCoordinator(std::shared_ptr<AppEnvironment> env, AppSettings& appSettings, QObject* parent)
    : AppCoordinator(std::move(env), appSettings, Dependencies{}, parent) {}

AppCoordinator::AppCoordinator(std::shared_ptr<AppEnvironment> env, AppSettings& appSettings,
                               Dependencies dependencies, QObject* parent)
    : QObject(parent),
      env_(std::move(env)),
      appSettings_(appSettings),
      sessions_(std::move(dependencies.sessions)),
      cloner_(std::move(dependencies.cloner)),
      locate_(std::move(dependencies.locate)),
      chooseFolder_(std::move(dependencies.chooseFolder)),
      openTerminal_(std::move(dependencies.openTerminal)),
      clock_(dependencies.clock ? *dependencies.clock : Clock::steady()),
      defaults_(dependencies.defaults ? *dependencies.defaults : UserDefaults::standard()) {
    if (!sessions_) {
        // Captures the environment, not the coordinator, so the factory holds no pointer back to
        // this object.
        sessions_ = [env = env_](const kelvane::RepositoryLocation& location,
                                 RepositorySession::SignInHandler onNeedsAuth) {
            return realSession(env, location, std::move(onNeedsAuth));
        };
        // The default lookup comes only with the default session factory. When sessions are
        // supplied without a locate function, locate_ stays empty, and addAndOpen() and
        // locationOf() use folders as given without asking git.
        if (!locate_) locate_ = engineLocate;
    }
    if (!cloner_) {
        cloner_ = [](const std::string& url, const std::filesystem::path& to, const base::CancellationToken& token) {
            return kelvane::GitRepository::clone(url, to, token);
        };
    }
    if (!chooseFolder_) chooseFolder_ = chooseFolderInPanel;
    if (!openTerminal_) openTerminal_ = [](const QString& folder) { return TerminalLauncher::open(folder); };
    // Naming this as the context object makes Qt drop the connection when the coordinator is
    // destroyed, so the lambda cannot run on a dead pointer.
    connect(&env_->signInPrompt(), &SignInPrompt::signInRequested, this,
            [this] { openSettings(SettingsTab::accounts); });
}

// Blocks while git is asked, so callers run it through runBlocking(). Cleaning the path turns
// "/a/b/../c/" into "/a/c" first.
kelvane::RepositoryLocation AppCoordinator::engineLocate(const QUrl& folder) {
    return kelvane::GitRepository::locate(QDir::cleanPath(folder.toLocalFile()).toStdString());
}

AppCoordinator::~AppCoordinator() {
    // Cancelled first: clones were handed this token, so they are told to stop before anything is
    // torn down.
    lifetime_.cancel();
    // The view models were built on the session by reference, so they must go before it.
    currentViewModels_.reset();
    if (currentSession_) currentSession_->shutdown();
    currentSession_.reset();
    // Their starts end with base::CancellationError.
    for (auto& session : opening_) session->shutdown();
    opening_.clear();
    // Qt drops a queued destroyRetired() call together with its receiver, so whatever still waits
    // is destroyed here, front first.
    destroyRetired();
}

// Observable state

void AppCoordinator::setRoute(Route route) {
    // The signal goes out only on a real change, so callers may set a route that is already set.
    // The two setters below work the same way.
    if (route_ == route) return;
    route_ = route;
    emit routeChanged();
}

void AppCoordinator::setShouldOpenSettings(bool value) {
    if (shouldOpenSettings_ == value) return;
    shouldOpenSettings_ = value;
    emit shouldOpenSettingsChanged();
}

void AppCoordinator::setIsPresentingClone(bool value) {
    if (isPresentingClone_ == value) return;
    isPresentingClone_ = value;
    emit isPresentingCloneChanged();
}

// This is the service's selection, which changes before an open has finished and so can be ahead
// of the screen. sessionWorkspace_ names the workspace of the session on screen.
std::optional<Workspace> AppCoordinator::currentWorkspace() const { return env_->workspaceService().currentWorkspace(); }

std::optional<QString> AppCoordinator::currentWorkspaceID() const {
    const auto& workspace = env_->workspaceService().currentWorkspace();
    if (!workspace) return std::nullopt;
    return workspace->id();
}

QString AppCoordinator::currentWorkspaceName() const {
    const auto& workspace = env_->workspaceService().currentWorkspace();
    return workspace ? workspace->name : QString();
}

QList<Workspace> AppCoordinator::workspaces() const { return env_->workspaceService().workspaces(); }

QList<Workspace> AppCoordinator::recentWorkspaces() const { return env_->workspaceService().recentWorkspaces(); }

// Sorts a copy, ignoring case. The sort is stable, so names that compare equal, such as "Docs" and
// "docs", keep the service's order. workspaceAfterClosing() depends on this same order to pick a
// neighbour.
QList<Workspace> AppCoordinator::sortedWorkspaces() const {
    QList<Workspace> sorted = env_->workspaceService().workspaces();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(sorted.begin(), sorted.end(), [&collator](const Workspace& a, const Workspace& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return sorted;
}

bool AppCoordinator::isAuthenticated() const { return env_->authManager().isAuthenticated(); }

std::optional<Workspace> AppCoordinator::sidebarSelectedWorkspace() const { return currentWorkspace(); }

// A cleared selection is ignored too. With no current workspace the comparison is against an empty
// optional, which equals no ID, so any workspace goes through.
void AppCoordinator::setSidebarSelectedWorkspace(const std::optional<Workspace>& workspace) {
    // The sidebar's list writes its selection back; the current one is no request.
    if (!workspace || workspace->id() == currentWorkspaceID()) return;
    selectWorkspace(*workspace);
}

// Workspaces

void AppCoordinator::prepareForSwitch() {
    // Acts on the session still on screen, which stays there while the next one loads.
    if (!currentSession_) return;
    currentSession_->selection().hideWorkingTreeIfNeeded();
    currentSession_->selection().deselectFile();
}

// Where the user lands when an open ends without showing anything new, or when a repository
// already open is asked for again.
void AppCoordinator::routeToScreen() { setRoute(currentSession_ ? Route::repository : Route::welcome); }

// While the newest open is loading, only its workspace counts. With A on screen and B loading,
// asking for B gives true, but asking for A gives false, so A is opened again and supersedes B.
bool AppCoordinator::isOnScreenOrOpening(const QString& id) const {
    // The newest open decides what comes on screen.
    if (loadingRequests_.contains(openRequestID_)) return openingWorkspaceID_ == id;
    return currentSession_ && sessionWorkspace_ && sessionWorkspace_->id() == id;
}

// Returns without waiting for the open to finish; a failure is met inside selectAndOpen(), not by
// the caller.
void AppCoordinator::selectWorkspace(const Workspace& workspace) {
    env_->analyticsReporter().track(WorkspaceAnalyticsEvent::repoSwitched());
    prepareForSwitch();
    runDetached(selectAndOpen(workspace));
}

// Takes the workspace by value, since the coroutine goes on after the caller's reference may be
// gone.
QCoro::Task<void> AppCoordinator::selectAndOpen(Workspace workspace) {
    QUrl url;
    try {
        url = env_->workspaceService().selectWorkspace(workspace);
    } catch (...) {
        // Fails before open() has taken a request number, so an older open may still be loading;
        // handleFailedOpen() allows for that.
        handleFailedOpen(std::current_exception(), workspace.id(), workspace.path);
        co_return;
    }
    LifetimeGuard guard(this);
    std::exception_ptr failure;
    try {
        // Whichever control asked, a remembered workspace opens from the sidebar's list.
        auto opening = open(url, AnalyticsSource::sidebar, env_->workspaceService().currentWorkspace());
        co_await std::move(opening);
    } catch (...) {
        // Only stored here, because handling it uses members, and whether the coordinator still
        // exists must be checked first.
        failure = std::current_exception();
    }
    if (!failure || !guard.isAlive()) co_return;
    handleFailedOpen(failure, workspace.id(), workspace.path);
}

// Takes a choice that holds either an error or folders, and opens only the first folder.
void AppCoordinator::addOrSelectWorkspace(const FolderChoice& choice, AnalyticsSource source) {
    if (choice.error) {
        env_->errorPresenter().showAlert(choice.error);
        return;
    }
    if (choice.folders.isEmpty()) {
        env_->errorPresenter().showAlert(std::make_exception_ptr(GitError::notARepository()));
        return;
    }
    // Set before git is asked for the folder's location. Until that answer comes, no request is
    // registered, and this flag alone tells bootstrap() not to load the last workspace.
    folderAsked_ = true;
    // The folder on screen (or on its way there, as at start-up when it was
    // the last one open) is only brought forward: every read would run twice.
    const QUrl folder = choice.folders.first();
    // The temporary Workspace exists only to work out the ID this folder would be remembered
    // under; nothing is added to the service yet.
    if (isOnScreenOrOpening(Workspace{QString(), WorkspaceService::folderURL(folder), QByteArray()}.id())) {
        // During a load the route is left alone, since routeToScreen() would bring back the old
        // repository, or the welcome screen, before the new one is ready.
        if (route_ != Route::loading) routeToScreen();
        return;
    }
    prepareForSwitch();
    runDetached(addAndOpen(folder, source));
}

QCoro::Task<void> AppCoordinator::addAndOpen(QUrl chosen, AnalyticsSource source) {
    LifetimeGuard guard(this);
    QUrl folder = chosen;
    if (locate_) {
        // A folder inside a work tree opens (and is remembered as) the work
        // tree's top; one git finds the repository only from (its work tree
        // is elsewhere) is remembered as chosen. Where git finds a repository
        // but no work tree to show, its words are the refusal. Any other
        // failure is the open's to meet.
        std::exception_ptr refusal;
        try {
            // The lambda copies the lookup and the folder, so the blocking call never reaches into
            // the coordinator, which may be destroyed meanwhile.
            auto locating = runBlocking([locate = locate_, chosen] { return locate(chosen); });
            const kelvane::RepositoryLocation location = co_await std::move(locating);
            // Choosing "/work/app/src" inside the work tree "/work/app" gives folder "/work/app".
            // When gitDirectory is set, the work tree lies elsewhere and folder stays as chosen,
            // for locationOf() to resolve again in open().
            if (!location.gitDirectory) folder = QUrl::fromLocalFile(QString::fromStdString(location.workTree.string()));
        } catch (const GitError& error) {
            if (refusesWorkTree(error)) refusal = std::current_exception();
        } catch (...) {
        }
        if (!guard.isAlive()) co_return;
        if (refusal) {
            handleFailedOpen(refusal, Workspace{QString(), WorkspaceService::folderURL(chosen), QByteArray()}.id(),
                             chosen);
            co_return;
        }
    }
    const QString id = Workspace{QString(), WorkspaceService::folderURL(folder), QByteArray()}.id();
    // The caller has already checked the chosen folder, so only a changed one needs a second look.
    // With "/work/app" on screen, choosing "/work/app/src" passes the first check and is caught
    // here.
    if (folder != chosen && isOnScreenOrOpening(id)) {
        if (route_ != Route::loading) routeToScreen();
        co_return;
    }
    try {
        // Must come before open(), which is given the service's current workspace as the one the
        // new session belongs to.
        env_->workspaceService().addOrSelectWorkspace(folder);
    } catch (...) {
        handleFailedOpen(std::current_exception(), id, folder);
        co_return;
    }
    std::exception_ptr failure;
    try {
        auto opening = open(folder, source, env_->workspaceService().currentWorkspace());
        co_await std::move(opening);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !guard.isAlive()) co_return;
    handleFailedOpen(failure, id, folder);
}

void AppCoordinator::openRepo() {
    QPointer<AppCoordinator> self(this);
    const QString folder = chooseFolder_();
    // The panel runs its own event loop; anything may have gone meanwhile.
    if (!self || folder.isEmpty()) return;
    addOrSelectWorkspace(FolderChoice{{QUrl::fromLocalFile(folder)}, nullptr}, AnalyticsSource::button);
}

void AppCoordinator::closeWorkspace(const Workspace& workspace) {
    const auto current = currentWorkspace();
    const bool isCurrent = current && current->id() == workspace.id();
    // Worked out before the removal, because a workspace no longer in the list has no neighbours
    // to find.
    const auto next = workspaceAfterClosing(workspace);
    env_->analyticsReporter().track(WorkspaceAnalyticsEvent::workspaceRemoved(isCurrent));
    env_->workspaceService().removeWorkspace(workspace.id());
    if (!isCurrent) return;
    if (next) {
        // The closed workspace's repository stays on screen until the next one has opened. If that
        // open fails, handleFailedOpen() no longer finds the closed workspace in the list and
        // calls closeRepo().
        selectWorkspace(*next);
    } else {
        closeRepo(AnalyticsWorkspaceCloseReason::user);
    }
}

// Prefers the following workspace, then the one before. From a, b, c: closing a gives b, closing b
// gives c, closing c gives b. The only workspace, or one not in the list, gives nothing.
std::optional<Workspace> AppCoordinator::workspaceAfterClosing(const Workspace& workspace) const {
    const QList<Workspace> sorted = sortedWorkspaces();
    const auto found = std::find_if(sorted.begin(), sorted.end(),
                                    [&](const Workspace& candidate) { return candidate.id() == workspace.id(); });
    if (found == sorted.end()) return std::nullopt;
    if (std::next(found) != sorted.end()) return *std::next(found);
    if (found != sorted.begin()) return *std::prev(found);
    return std::nullopt;
}

// An empty result also tells callers that a workspace has been closed or forgotten since its
// session was opened.
std::optional<Workspace> AppCoordinator::listedWorkspace(const QString& id) const {
    for (const auto& workspace : env_->workspaceService().workspaces()) {
        if (workspace.id() == id) return workspace;
    }
    return std::nullopt;
}

void AppCoordinator::closeRepo(AnalyticsWorkspaceCloseReason reason) {
    // Makes any open still in flight a superseded one: when its start ends, open() retires the
    // session instead of showing it.
    ++openRequestID_;
    if (currentSession_) currentSession_->shutdown();
    if (currentViewModels_) {
        // Retired before the session, because retired objects are destroyed in the order they came
        // and the view models refer to the session. The member is already empty when the signal
        // goes out.
        retire(std::move(currentViewModels_));
        emit currentViewModelsChanged();
    }
    if (currentSession_) {
        retire(std::move(currentSession_));
        emit currentSessionChanged();
    }
    sessionWorkspace_.reset();
    // Clears the selection only; the workspace stays in the list.
    env_->workspaceService().setCurrentWorkspace(std::nullopt);
    setRoute(Route::welcome);
    env_->analyticsReporter().track(WorkspaceAnalyticsEvent::repoClosed(reason));
}

// Opening

QCoro::Task<void> AppCoordinator::open(QUrl url, AnalyticsSource source, std::optional<Workspace> workspace) {
    // Throws RepositoryOpenFailure when the start fails and CancellationError when the coordinator
    // is gone. A superseded open whose session started well returns normally, with nothing shown.
    const Clock::TimePoint started = clock_.now();
    env_->analyticsReporter().track(WorkspaceAnalyticsEvent::repoOpenStarted(source));
    // If two opens take numbers 4 and 5, the one holding 4 finds openRequestID_ at 5 when its
    // start ends and gives way, whichever of them finishes first.
    const int request = ++openRequestID_;
    openingWorkspaceID_ = workspace ? workspace->id() : QString();
    // The repository on screen keeps running until this open succeeds.
    setRoute(Route::loading);
    // Counted as opening while git is asked where the repository is.
    loadingRequests_.insert(request);
    LifetimeGuard guard(this);
    auto locating = locationOf(url);
    const kelvane::RepositoryLocation location = co_await std::move(locating);
    if (!guard.isAlive()) throw base::CancellationError();
    // A plain pointer, since opening_ owns the session during the start. Ownership there lets the
    // destructor shut it down, so the pointer must not be used after the wait until the guard has
    // been checked.
    RepositorySession* session = beginOpening(location, request);

    std::exception_ptr failure;
    try {
        auto starting = session->start(appSettings_.commitLimit(), appSettings_.autoFetchInterval());
        co_await std::move(starting);
    } catch (...) {
        failure = std::current_exception();
    }
    // Gone with the coordinator, session and all.
    if (!guard.isAlive()) throw base::CancellationError();

    // Removed before the outcome is handled. If the newest number is still in the set afterwards,
    // it belongs to another, newer open, and handleFailedOpen() relies on that.
    loadingRequests_.erase(request);
    auto startedSession = releaseOpening(session);
    const bool superseded = request != openRequestID_;
    if (failure) {
        settleFailedOpen(std::move(startedSession), failure, superseded);
        throw RepositoryOpenFailure(failure, superseded);
    }
    if (superseded) {
        // This session did start, so unlike a failed one it has to be shut down before it is
        // retired.
        startedSession->shutdown();
        retire(std::move(startedSession));
        co_return;
    }
    showOpened(std::move(startedSession), std::move(workspace));
    env_->analyticsReporter().track(WorkspaceAnalyticsEvent::repoOpened(millisecondsSince(started)));
}

// A folder whose work tree is elsewhere opens that work tree, git told the
// git folder it would not find from there. Any other folder opens as it is:
// the session's start meets what git makes of it.
QCoro::Task<kelvane::RepositoryLocation> AppCoordinator::locationOf(QUrl url) {
    kelvane::RepositoryLocation location{QDir::cleanPath(url.toLocalFile()).toStdString(), std::nullopt};
    if (!locate_) co_return location;
    try {
        // Works on copies, and nothing of the coordinator is read after the wait, so no guard is
        // needed here; open() checks its own before going on.
        auto locating = runBlocking([locate = locate_, url] { return locate(url); });
        kelvane::RepositoryLocation located = co_await std::move(locating);
        // Taken over only when git names a separate git folder. An ordinary subfolder is not moved
        // to its top here; addAndOpen() has done that before calling open().
        if (located.gitDirectory) location = std::move(located);
    } catch (...) {
    }
    co_return location;
}

RepositorySession* AppCoordinator::beginOpening(const kelvane::RepositoryLocation& location, int request) {
    QPointer<AppCoordinator> self(this);
    // The handler holds a QPointer, which turns null with the coordinator, so a late request to
    // sign in does nothing.
    auto owned = sessions_(location, [self] {
        if (self) self->openSettings(SettingsTab::accounts);
    });
    RepositorySession* session = owned.get();
    // One prompt for the application: a retry asked for in one repository
    // survives switching to another.
    session->setSignInPrompt(&env_->signInPrompt());
    // Moves only the owning pointer, so the raw pointer taken above stays valid even if the
    // container moves its elements later.
    opening_.push_back(std::move(owned));
    loadingRequests_.insert(request);
    return session;
}

// The started session takes the place of the one on screen.
void AppCoordinator::showOpened(std::unique_ptr<RepositorySession> session, std::optional<Workspace> workspace) {
    // The old session stops first, but it and its view models stay alive until the event loop
    // runs, so views still bound to them are not left with dead pointers while the signals go out.
    if (currentSession_) currentSession_->shutdown();
    auto viewModels = std::make_unique<RepositoryViewModels>(*session, env_->workspaceService(), appSettings_);
    retire(std::move(currentViewModels_));
    currentViewModels_ = std::move(viewModels);
    // Listeners see the new view models here while currentSession_ is still the old session;
    // currentSessionChanged follows once that is replaced.
    emit currentViewModelsChanged();
    retire(std::move(currentSession_));
    currentSession_ = std::move(session);
    sessionWorkspace_ = std::move(workspace);
    emit currentSessionChanged();
    // Set last, so that a screen made in answer to the route finds the session, its workspace and
    // the view models in place.
    setRoute(Route::repository);
}

void AppCoordinator::settleFailedOpen(std::unique_ptr<RepositorySession> session, std::exception_ptr failure,
                                      bool superseded) {
    // A newer open or a close decides the route of a superseded one. The
    // repository on screen stays, named as before: its screen is made anew
    // from the current workspace.
    if (!superseded) {
        if (currentSession_ && sessionWorkspace_) {
            if (const auto onScreen = listedWorkspace(sessionWorkspace_->id())) {
                env_->workspaceService().setCurrentWorkspace(onScreen);
            }
        }
        routeToScreen();
    }
    // Counted and recorded even when superseded. The alert is left to the caller of open(), which
    // drops superseded failures.
    env_->analyticsReporter().track(WorkspaceAnalyticsEvent::repoOpenFailed(analyticsType(failure)));
    record(failure, CrashReportArea::repoSessionStart);
    // A start that failed started nothing: no shutdown.
    retire(std::move(session));
}

void AppCoordinator::handleFailedOpen(std::exception_ptr error, const QString& forgetting, const QUrl& folder) {
    // A superseded open ends here, without an alert and without its workspace being forgotten.
    const auto handled = failureToHandle(error);
    if (!handled) return;
    error = *handled;

    if (isNotRepositoryOpenError(error)) {
        // Done before the lookup of the workspace on screen below, so that forgetting that very
        // workspace is noticed and its repository closed.
        env_->workspaceService().forgetWorkspace(forgetting);
        // git's text names its own search ("." and the parent folders); the
        // user chose a folder, so the alert names that.
        error = std::make_exception_ptr(NotARepositoryError(folder));
    }

    // A newer open is still starting (this one failed before it opened
    // anything): the selection and the route are that open's.
    if (loadingRequests_.contains(openRequestID_)) {
        record(error, CrashReportArea::workspaceOpen);
        env_->errorPresenter().showAlert(error);
        return;
    }

    // Back to the workspace of the repository on screen, not to whatever was
    // selected when this attempt began: a superseded selection never opened.
    const std::optional<Workspace> onScreen = sessionWorkspace_ ? listedWorkspace(sessionWorkspace_->id()) : std::nullopt;
    if (currentSession_ && !onScreen) {
        // Its workspace was closed (or forgotten) while this attempt ran: the
        // repository must not stay on screen without one.
        record(error, CrashReportArea::workspaceOpen);
        env_->errorPresenter().showAlert(error);
        closeRepo(AnalyticsWorkspaceCloseReason::user);
        return;
    }
    // With no session on screen, onScreen is empty: this clears the selection and routeToScreen()
    // goes to the welcome screen.
    env_->workspaceService().setCurrentWorkspace(onScreen);
    routeToScreen();
    record(error, CrashReportArea::workspaceOpen);
    env_->errorPresenter().showAlert(error);
}

// True for the kinds that addAndOpen() refuses before the folder is remembered. The notARepository
// kind is not among them: it goes on to open(), and handleFailedOpen() then words the alert around
// the chosen folder.
bool AppCoordinator::refusesWorkTree(const GitError& error) {
    switch (error.kind()) {
    case GitError::Case::bareRepository:
    case GitError::Case::insideGitFolder:
    case GitError::Case::notWorkTreeTop:
    case GitError::Case::workTreeElsewhere: return true;
    default: return false;
    }
}

// Any other error gives false, including other kinds of GitError, so a passing failure does not
// make handleFailedOpen() forget a workspace.
bool AppCoordinator::isNotRepositoryOpenError(const std::exception_ptr& error) {
    // The engine decides from git's words; its message is never read here.
    try {
        std::rethrow_exception(error);
    } catch (const GitError& gitError) {
        return gitError.kind() == GitError::Case::notARepository;
    } catch (...) {
    }
    return false;
}

// Passes on what analyticsType() makes of the error and the area it arose in, not the error object
// itself.
void AppCoordinator::record(const std::exception_ptr& error, CrashReportArea area) {
    AnalyticsProperties context;
    context.setString(QStringLiteral("area"), rawValue(area));
    env_->crashReporter().record(analyticsType(error), context);
}

// Found by address. Ownership is moved out before erase(), which would otherwise destroy the
// session with its slot, and the loop ends at once because the iterator is no longer valid.
std::unique_ptr<RepositorySession> AppCoordinator::releaseOpening(RepositorySession* session) {
    for (auto it = opening_.begin(); it != opening_.end(); ++it) {
        if (it->get() != session) continue;
        auto owned = std::move(*it);
        opening_.erase(it);
        return owned;
    }
    return nullptr;
}

// Clone

QCoro::Task<void> AppCoordinator::clone(QString urlString, QUrl parentFolder, AnalyticsSource source,
                                        CloneProgressHandler onProgress) {
    // Failures are counted, recorded and thrown to the caller; no alert is shown here. If the
    // coordinator is destroyed meanwhile, the failure is only thrown.
    const Clock::TimePoint started = clock_.now();
    const auto name = cloneFolderName(urlString);
    if (!name) {
        env_->analyticsReporter().track(
            WorkspaceAnalyticsEvent::repoCloneFailed(analyticsType(std::make_exception_ptr(GitError::cloneFailed("")))));
        record(std::make_exception_ptr(GitError::cloneFailed("invalid_url")), CrashReportArea::clone);
        // The caller gets the localized text to show, while the record above uses fixed wording
        // that does not change with the user's language.
        throw GitError::cloneFailed(Localized(QStringLiteral("welcome.clone.invalidURL")).toStdString());
    }
    // With the parent "/home/me/src/" and the name "tool", the clone goes to "/home/me/src/tool".
    const std::filesystem::path destination =
        std::filesystem::path(QDir::cleanPath(parentFolder.toLocalFile()).toStdString()) / *name;

    // Shared, because each blocking read keeps its own hold on the stream and may outlast this
    // coroutine. The lifetime_ token ties the clone to the coordinator, whose destructor cancels
    // it.
    auto stream = std::make_shared<kelvane::AsyncStream<kelvane::CloneProgress>>(
        cloner_(urlString.trimmed().toStdString(), destination, lifetime_));
    LifetimeGuard guard(this);
    std::exception_ptr failure;
    try {
        while (true) {
            // The stream blocks until git prints; wait for it off the GUI thread.
            auto reading = runBlocking([stream] { return stream->next(); });
            auto progress = co_await std::move(reading);
            guard.throwIfGone();
            // An empty value marks the end of the stream; a failed read arrives as an exception
            // and leaves the loop through the catch below.
            if (!progress) break;
            if (onProgress) onProgress(*progress);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // With the coordinator gone its members must not be touched, so the reporting below is
        // skipped.
        if (!guard.isAlive()) std::rethrow_exception(failure);
        env_->analyticsReporter().track(WorkspaceAnalyticsEvent::repoCloneFailed(analyticsType(failure)));
        record(failure, CrashReportArea::clone);
        std::rethrow_exception(failure);
    }
    env_->analyticsReporter().track(WorkspaceAnalyticsEvent::repoCloned(millisecondsSince(started)));
    // The open runs detached, so clone() ends before the repository is on screen. A failure to
    // open it goes to handleFailedOpen(), not to the caller of clone(), and the clone still counts
    // as done.
    addOrSelectWorkspace(FolderChoice{{QUrl::fromLocalFile(QString::fromStdString(destination.string()))}, nullptr},
                         source);
}

// Start-up, accounts, settings

QCoro::Task<void> AppCoordinator::bootstrap() {
    env_->analyticsReporter().track(AppAnalyticsEvent::launched());
    startUpdater();
    // A folder asked for at start-up (--open) is already opening or open:
    // the last workspace would be loaded in full only to be replaced.
    if (folderAsked_ || loadingRequests_.contains(openRequestID_) || currentSession_) co_return;
    const auto workspace = env_->workspaceService().currentWorkspace();
    if (!workspace) co_return;

    LifetimeGuard guard(this);
    std::exception_ptr failure;
    try {
        const QUrl url = env_->workspaceService().selectWorkspace(*workspace);
        auto opening = open(url, AnalyticsSource::appLaunch, env_->workspaceService().currentWorkspace());
        co_await std::move(opening);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !guard.isAlive()) co_return;
    const auto handled = failureToHandle(failure);
    // A superseded failure must stop here: closeRepo() below takes a new request number, which
    // would supersede the newer open as well.
    if (!handled) co_return;
    record(*handled, CrashReportArea::bootstrap);
    env_->errorPresenter().showAlert(*handled);
    // Stays remembered, but the next start opens nothing.
    closeRepo(AnalyticsWorkspaceCloseReason::user);
}

void AppCoordinator::startUpdater() {
    // A second start replaces the listener rather than adding one.
    disconnect(&env_->updateManager(), &SoftwareUpdateManager::updateAvailableFound, this, nullptr);
    // Connected before the updater starts and probes, so that an update announced during either
    // call is not missed.
    connect(&env_->updateManager(), &SoftwareUpdateManager::updateAvailableFound, this,
            [this] { openSettings(SettingsTab::updates); });
    env_->updateManager().start();
    env_->updateManager().probeForUpdatesOnStartup();
}

QCoro::Task<void> AppCoordinator::restoreSession() {
    // A copy of the environment takes the place of a guard: nothing after the wait reads the
    // coordinator.
    auto env = env_;
    // The lambda is not itself a coroutine: it passes env as an argument, which is copied into the
    // coroutine's frame. A coroutine lambda would read its captures from the lambda object, which
    // may be gone by the time it resumes.
    ErrorReporting::Work work = [env] { return loadCurrentUser(env); };
    auto running = env->errorPresenter().runCatching(ErrorPresentationPolicy::alert, std::move(work));
    co_await std::move(running);
}

QCoro::Task<bool> AppCoordinator::handleCallback(QUrl url) {
    auto env = env_;
    auto didComplete = std::make_shared<bool>(false);
    ErrorReporting::Work work = [env, url, didComplete] { return completeSignIn(env, url, didComplete); };
    // Shown first, then counted; a cancelled sign-in is neither.
    ErrorReporting::OnError onError = [env](std::exception_ptr error) {
        env->analyticsReporter().track(AccountAnalyticsEvent::signInFailed(analyticsType(error)));
        return completed();
    };
    auto running = env->errorPresenter().runCatching(ErrorPresentationPolicy::alert, std::move(work), std::move(onError));
    co_await std::move(running);
    // False when the sign-in failed or was cancelled, and also when the manager dropped the
    // callback.
    co_return *didComplete;
}

// Signed in but with no user loaded yet still clears the ID; loadCurrentUser() sets it once the
// fetch has ended.
void AppCoordinator::authDidChange(bool isAuthenticated) {
    const auto& user = env_->authManager().currentUser();
    env_->observabilityReporter().setUserID(isAuthenticated && user ? std::optional<QString>(user->login)
                                                                    : std::nullopt);
}

void AppCoordinator::openSettings(std::optional<SettingsTab> tab) {
    // Stored before the flag is raised, so that settings opened by the signal can find the tab.
    // Without a tab the stored one stays. If the flag is already up no signal goes out, and only
    // the stored tab changes.
    if (tab) defaults_.setString(QString::fromLatin1(settingsInitialTabKey), rawValue(*tab));
    setShouldOpenSettings(true);
}

// Reaches only the session on screen, not those still in opening_.
void AppCoordinator::pauseAutoFetch() {
    if (currentSession_) currentSession_->pauseAutoFetch();
}

void AppCoordinator::resumeAutoFetch() {
    // Reads the interval afresh, so a change made during the pause takes effect.
    if (currentSession_) currentSession_->resumeAutoFetch(appSettings_.autoFetchInterval());
}

void AppCoordinator::updateAutoFetchInterval(int minutes) {
    // With no session nothing is lost, because open() hands each new session the interval from the
    // settings when it starts.
    if (currentSession_) currentSession_->updateAutoFetchInterval(minutes);
}

void AppCoordinator::openInTerminal() {
    const auto workspace = currentWorkspace();
    if (!workspace) return;
    // Counts the request, so it is sent even when no terminal can be started.
    env_->analyticsReporter().track(WorkspaceAnalyticsEvent::terminalOpened());
    if (openTerminal_(QDir::cleanPath(workspace->path.toLocalFile()))) return;
    // Nothing to start: say what is missing and how to provide it, rather
    // than let the button and Alt+T do nothing.
    ErrorPresenter& alert = env_->errorPresenter();
    alert.setMessage(Localized(QStringLiteral("terminal.notFound")));
    alert.setIsShowing(true);
}

// Helpers

void AppCoordinator::runDetached(QCoro::Task<void> task) {
    // The tasks handle their own failures; this only catches the unforeseen.
    startDetached(std::move(task), [env = env_](std::exception_ptr error) { env->errorPresenter().showAlert(error); });
}

// Puts off destruction because the object may still be on the call stack, for instance when one of
// its own signals led here. Null is accepted, so showOpened() can call this when nothing was on
// screen.
void AppCoordinator::retire(std::unique_ptr<QObject> object) {
    if (!object) return;
    retired_.push_back(std::move(object));
    // Only the object that finds the queue empty posts a call. Retiring view models and then a
    // session gives sizes 1 and 2 and one queued destroyRetired(), which clears both.
    if (retired_.size() == 1) {
        QMetaObject::invokeMethod(this, &AppCoordinator::destroyRetired, Qt::QueuedConnection);
    }
}

// Takes objects strictly from the front, which keeps view models ahead of the session they were
// retired with.
void AppCoordinator::destroyRetired() {
    while (!retired_.empty()) retired_.pop_front();
}

qint64 AppCoordinator::millisecondsSince(Clock::TimePoint start) const {
    // Drops the fraction: 1500.9 ms counts as 1500. Both times must come from clock_, since points
    // from different clocks cannot be compared.
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - start).count();
}

}  // namespace nemora
