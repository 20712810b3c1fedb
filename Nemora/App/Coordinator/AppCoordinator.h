#pragma once

#include "Core/Domain/Workspace.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/Analytics/AnalyticsSource.h"
#include "Core/Services/Analytics/AnalyticsWorkspaceCloseReason.h"
#include "Core/Services/Analytics/CrashReportArea.h"
#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/Clock.h"
#include "Features/Settings/SettingsTab.h"

#include <kelvane/Extensions/AsyncStream.h>
#include <kelvane/GitCommand/GitError.h>
#include <kelvane/GitRepository/RepositoryLocation.h>
#include <kelvane/Models/CloneProgress.h>

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nemora {

class AppEnvironment;
class AppSettings;
class RepositoryViewModels;
class UserDefaults;

// Owns what the main window shows: the route, the one open repository
// session and the view models of its screen. Opens, selects, closes and
// clones workspaces; the newest open wins, a failed one falls back to the
// repository on screen. GUI thread; lives for the process.
class AppCoordinator : public QObject {
    Q_OBJECT

public:
    enum class Route { welcome, loading, repository };

    // The Settings window reads the pane to open on from here, then clears it.
    static constexpr auto settingsInitialTabKey = "dev.vantrel.macOS.nemora.settingsInitialTab";

    // Builds the (not yet started) session of a work tree; `onNeedsAuth` is
    // its way to ask for a sign-in.
    using SessionFactory = std::function<std::unique_ptr<RepositorySession>(
        const kelvane::RepositoryLocation& location, RepositorySession::SignInHandler onNeedsAuth)>;
    using Locator = std::function<kelvane::RepositoryLocation(const QUrl& folder)>;
    using Cloner = std::function<kelvane::AsyncStream<kelvane::CloneProgress>(
        const std::string& url, const std::filesystem::path& to, const base::CancellationToken& token)>;
    using CloneProgressHandler = std::function<void(const kelvane::CloneProgress&)>;

    // Every empty member is the application's own.
    struct Dependencies {
        // Sessions over the real engine.
        SessionFactory sessions;
        // GitRepository::clone.
        Cloner cloner;
        // Where git runs for a folder (the top of its work tree, and the git
        // folder where git finds none from there); throws where git finds no
        // work tree to show. Blocks; runs on the blocking pool. engineLocate
        // with the engine's own sessions; with sessions of its own and none
        // of this, a folder opens as it is.
        Locator locate;
        // The folder panel; an empty result means cancelled.
        std::function<QString()> chooseFolder;
        // TerminalLauncher::open: false when no terminal program was found
        // or it did not start.
        std::function<bool(const QString& folder)> openTerminal;
        // Clock::steady() when null.
        Clock* clock = nullptr;
        // The standard user defaults when null.
        UserDefaults* defaults = nullptr;
    };

    // The result of a folder choice: the folders, or why there are none.
    struct FolderChoice {
        QList<QUrl> folders;
        std::exception_ptr error;
    };

    AppCoordinator(std::shared_ptr<AppEnvironment> env, AppSettings& appSettings, QObject* parent = nullptr);
    // GitRepository::locate of a folder's URL.
    static kelvane::RepositoryLocation engineLocate(const QUrl& folder);
    AppCoordinator(std::shared_ptr<AppEnvironment> env, AppSettings& appSettings, Dependencies dependencies,
                   QObject* parent = nullptr);
    ~AppCoordinator() override;

    AppEnvironment& env() const { return *env_; }
    AppSettings& appSettings() const { return appSettings_; }
    // The store openSettings() writes the requested tab to.
    UserDefaults& defaults() const { return defaults_; }

    Route route() const { return route_; }
    RepositorySession* currentSession() const { return currentSession_.get(); }
    RepositoryViewModels* currentViewModels() const { return currentViewModels_.get(); }
    bool shouldOpenSettings() const { return shouldOpenSettings_; }
    void setShouldOpenSettings(bool value);
    bool isPresentingClone() const { return isPresentingClone_; }
    void setIsPresentingClone(bool value);

    // Read from the services on every call.
    std::optional<Workspace> currentWorkspace() const;
    std::optional<QString> currentWorkspaceID() const;
    QString currentWorkspaceName() const;
    QList<Workspace> workspaces() const;
    QList<Workspace> recentWorkspaces() const;
    // By name, case-insensitively in the user's locale; equal names keep their order.
    QList<Workspace> sortedWorkspaces() const;
    bool isLoading() const { return route_ == Route::loading; }
    bool isAuthenticated() const;
    // The sidebar's workspace list selection: reads the current workspace;
    // a write of none or of the current workspace does nothing, any other
    // selects it. It never writes the workspace store itself.
    std::optional<Workspace> sidebarSelectedWorkspace() const;
    void setSidebarSelectedWorkspace(const std::optional<Workspace>& workspace);

    // Each returns at once; the open runs on its own. A folder on screen, or
    // being opened, is not opened again.
    void selectWorkspace(const Workspace& workspace);
    void addOrSelectWorkspace(const FolderChoice& choice, AnalyticsSource source);
    // Shows the folder panel and opens the folder chosen.
    void openRepo();
    // Forgets the workspace; when it was current, opens the next by name.
    void closeWorkspace(const Workspace& workspace);
    void closeRepo(AnalyticsWorkspaceCloseReason reason);

    // Clones into a new folder named after the repository inside `parentFolder`
    // and starts opening it; passes git's progress on as it comes. Throws the
    // clone's error (GitError::cloneFailed for an address without a usable
    // name, before anything is created).
    QCoro::Task<void> clone(QString urlString, QUrl parentFolder, AnalyticsSource source,
                            CloneProgressHandler onProgress = {});

    // Start-up: the launch event, the updater, and the last workspace unless
    // a folder is already opening or open. Never throws.
    QCoro::Task<void> bootstrap();
    // Loads the signed-in user and hands the login to the reporter. Never throws.
    QCoro::Task<void> restoreSession();
    // Completes a browser sign-in; true once it did. A callback that answers
    // no pending sign-in is neither reported nor shown. Never throws.
    QCoro::Task<bool> handleCallback(QUrl url);
    void authDidChange(bool isAuthenticated);
    void openSettings(std::optional<SettingsTab> tab = std::nullopt);

    void pauseAutoFetch();
    void resumeAutoFetch();
    void updateAutoFetchInterval(int minutes);

    void openInTerminal();

signals:
    void routeChanged();
    void currentSessionChanged();
    void currentViewModelsChanged();
    void shouldOpenSettingsChanged();
    void isPresentingCloneChanged();

private:
    void setRoute(Route route);
    void prepareForSwitch();
    void routeToScreen();
    // The folder of this workspace id is on screen, or the newest open is
    // bringing it there: opening it again would load it a second time.
    bool isOnScreenOrOpening(const QString& id) const;
    QCoro::Task<void> selectAndOpen(Workspace workspace);
    QCoro::Task<void> addAndOpen(QUrl folder, AnalyticsSource source);
    QCoro::Task<void> open(QUrl url, AnalyticsSource source, std::optional<Workspace> workspace);
    // A new session for `url`, kept among the opening ones under `request`.
    QCoro::Task<kelvane::RepositoryLocation> locationOf(QUrl url);
    RepositorySession* beginOpening(const kelvane::RepositoryLocation& location, int request);
    void showOpened(std::unique_ptr<RepositorySession> session, std::optional<Workspace> workspace);
    void settleFailedOpen(std::unique_ptr<RepositorySession> session, std::exception_ptr failure, bool superseded);
    void handleFailedOpen(std::exception_ptr error, const QString& forgetting, const QUrl& folder);
    std::optional<Workspace> workspaceAfterClosing(const Workspace& workspace) const;
    std::optional<Workspace> listedWorkspace(const QString& id) const;
    void record(const std::exception_ptr& error, CrashReportArea area);
    void startUpdater();
    void runDetached(QCoro::Task<void> task);
    void retire(std::unique_ptr<QObject> object);
    void destroyRetired();
    std::unique_ptr<RepositorySession> releaseOpening(RepositorySession* session);
    qint64 millisecondsSince(Clock::TimePoint start) const;

    static bool isNotRepositoryOpenError(const std::exception_ptr& error);
    // A repository git finds, with no work tree it can show there.
    static bool refusesWorkTree(const kelvane::GitError& error);

    std::shared_ptr<AppEnvironment> env_;
    AppSettings& appSettings_;
    SessionFactory sessions_;
    Cloner cloner_;
    Locator locate_;
    std::function<QString()> chooseFolder_;
    std::function<bool(const QString&)> openTerminal_;
    Clock& clock_;
    UserDefaults& defaults_;
    // Cancelled when the coordinator goes: stops a clone in progress.
    base::CancellationToken lifetime_;

    int openRequestID_ = 0;
    // Requests whose session is still starting.
    std::set<int> loadingRequests_;
    // A folder was asked for (--open, a later start, the picker): start-up
    // then leaves the last workspace unread, also while the asked folder is
    // still being located before its open begins.
    bool folderAsked_ = false;
    // The workspace the newest open brings on screen.
    QString openingWorkspaceID_;
    bool shouldOpenSettings_ = false;
    bool isPresentingClone_ = false;
    // Sessions being started, owned here so that they go with the coordinator.
    std::vector<std::unique_ptr<RepositorySession>> opening_;
    // The view models refer to the session: they go first.
    std::unique_ptr<RepositorySession> currentSession_;
    std::unique_ptr<RepositoryViewModels> currentViewModels_;
    // Replaced sessions and view models, destroyed on a later turn (a close may
    // come from a signal of the very view model it drops), in the order retired.
    std::deque<std::unique_ptr<QObject>> retired_;
    // The workspace whose session is on screen.
    std::optional<Workspace> sessionWorkspace_;
    Route route_ = Route::welcome;
};

}  // namespace nemora
