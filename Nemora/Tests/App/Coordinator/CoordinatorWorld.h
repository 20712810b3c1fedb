/*
 * Wires an AppCoordinator to an AppEnvironment made mostly of test doubles, so that a test can
 * drive the coordinator and then read what the doubles recorded. The constructor builds the
 * services and the environment, addFolder registers workspaces, makeCoordinator or
 * makeGitCoordinator creates the coordinator, and open selects a workspace and waits for it. The
 * scripted session factory finds its engine by folder path, so a folder has to be added before it
 * is opened. The destructor takes things down in a set order, coordinator first.
 */
#pragma once

// The coordinator over the scripted engine (or real git), recording
// reporters, a temporary user-defaults file and real workspace folders.

#include "App/Coordinator/AppCoordinator.h"
#include "App/Coordinator/AppEnvironment.h"
#include "App/Coordinator/RepositoryViewModels.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Services/Analytics/ObservabilityReporting.h"
#include "Core/Services/Authentication/KeychainService.h"
#include "Core/Services/ErrorPresenter.h"
#include "Core/Services/Hosting/GitHubAuthManager.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/SoftwareUpdate/SoftwareUpdateManager.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Services/WorkspaceService.h"
#include "Support/FakeGitRepository.h"
#include "Support/FakeSecretStore.h"
#include "Support/KeychainAnswer.h"
#include "Support/ManualClock.h"
#include "Support/RecordingAnalyticsReporter.h"
#include "Support/RecordingCrashReporter.h"
#include "Support/TaskWait.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace nemora::testing {

// The account manager with its network steps scripted.
class ScriptedAuthManager final : public GitHubAuthManager {
public:
    using GitHubAuthManager::GitHubAuthManager;

    // A failure that is set is thrown at each call of its step until the test clears it.
    std::exception_ptr callbackFailure;
    std::exception_ptr fetchFailure;
    int callbacks = 0;
    // False: the callback answered no pending sign-in and was dropped.
    bool callbackCompletes = true;
    // Set: whether an account backend lets anyone sign in, in place of the config's answer.
    std::optional<bool> signInPossible;

    // The test is on the optional and not on its value, so a stored false also overrides the base
    // class.
    bool canSignIn() const override { return signInPossible ? *signInPossible : GitHubAuthManager::canSignIn(); }

    QCoro::Task<bool> handleCallback(QUrl) override {
        ++callbacks;
        // The co_return below makes this a coroutine, so the exception is kept in the task and
        // reaches the caller when it awaits. The call was counted before, so failed callbacks
        // count too.
        if (callbackFailure) std::rethrow_exception(callbackFailure);
        co_return callbackCompletes;
    }
    QCoro::Task<void> fetchCurrentUser() override {
        if (fetchFailure) std::rethrow_exception(fetchFailure);
        co_return;
    }
};

class RecordingObservabilityReporter final : public ObservabilityReporting {
public:
    void track(const AnalyticsEvent&) override {}
    void record(const QString&, const AnalyticsProperties&) override {}
    // A missing ID is recorded as an entry of its own, so a test can tell a cleared user from no
    // call at all.
    void setUserID(const std::optional<QString>& userID) override { userIDs.push_back(userID); }
    std::vector<std::optional<QString>> userIDs;
};

// Stands in for the updater engine and counts starts and background checks. Its fixed answers
// describe an idle updater that may check but has never done so, which leaves every decision to
// check with the code above it.
class CountingUpdaterBackend final : public UpdaterBackend {
public:
    // Kept without owning it, so that a test can play the updater's part by calling the delegate.
    void setDelegate(UpdaterDelegate* value) override { delegate = value; }
    void startUpdater() override { ++starts; }
    bool automaticallyChecksForUpdates() const override { return true; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    bool canCheckForUpdates() const override { return true; }
    bool sessionInProgress() const override { return false; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return std::nullopt; }
    void checkForUpdateInformation() override { ++backgroundChecks; }
    void checkForUpdates() override {}

    UpdaterDelegate* delegate = nullptr;
    int starts = 0;
    int backgroundChecks = 0;
};

class CoordinatorWorld {
public:
    // A workspace folder with a GitHub origin, and the engine its sessions get.
    struct Folder {
        QString path;
        QUrl url;
        // The same engine is handed to each scripted session on this folder, so what a test
        // scripts still applies when the folder is opened again.
        std::shared_ptr<FakeGitRepository> fake;
    };

    CoordinatorWorld() {
        // The store is set for the whole process and must be in place before the auth manager is
        // made and its keychain answer awaited. The destructor clears it.
        KeychainService::setSecretStore(secrets);
        GitHubAuthManager::Dependencies dependencies;
        dependencies.defaults = &defaults;
        dependencies.apiConfig = APIConfig{"", "", {}};
        dependencies.callbackScheme = QStringLiteral("nemora");
        dependencies.clock = &clock;
        auth = std::make_shared<ScriptedAuthManager>(std::move(dependencies));
        waitForKeychainAnswer(*auth);

        auto backend = std::make_unique<CountingUpdaterBackend>();
        // The plain pointer is taken before the backend moves into the update manager, which owns
        // it from then on. It is valid only as long as that manager lives.
        updater = backend.get();
        AppEnvironment::Services services;
        services.workspaceService = workspaceService;
        services.authManager = auth;
        services.updateManager = std::make_shared<SoftwareUpdateManager>(std::move(backend), CurrentAppVersion{"1.0"});
        services.errorPresenter = alerts;
        services.analyticsReporter = analytics;
        services.crashReporter = crashes;
        services.observabilityReporter = observability;
        env = std::make_shared<AppEnvironment>(std::move(services));
    }

    ~CoordinatorWorld() {
        // The coordinator goes first, while the services its sessions refer to still exist. The
        // drain lets events it left behind run before the environment is released, and the
        // process-wide store is cleared last.
        coordinator.reset();
        drainEvents();
        env.reset();
        KeychainService::setSecretStore(nullptr);
    }

    // Over the scripted engine unless `dependencies` brings its own sessions.
    AppCoordinator& makeCoordinator(AppCoordinator::Dependencies dependencies = {}) {
        if (!dependencies.sessions) {
            dependencies.sessions = [this](const kelvane::RepositoryLocation& location,
                                           RepositorySession::SignInHandler onNeedsAuth) {
                // The work tree path must equal the cleaned path addFolder used as key. For a
                // folder that was never added, at() throws std::out_of_range.
                auto& engine = folders.at(QString::fromStdString(location.workTree.string())).fake;
                auto context = std::make_unique<RepositoryContext>(engine, engine->url(), *auth, *crashes, clock);
                auto session = std::make_unique<RepositorySession>(std::move(context), *alerts, *analytics,
                                                                   *crashes, std::move(onNeedsAuth), clock);
                // Recorded before the session is given away: the caller owns it, and the list only
                // watches.
                sessions.emplace_back(session.get());
                return session;
            };
        }
        if (!dependencies.openTerminal) {
            dependencies.openTerminal = [this](const QString& folder) {
                terminals.append(folder);
                return terminalFound;
            };
        }
        // Clock and defaults are overwritten even when the caller set them, so the coordinator
        // shares this world's time and settings file.
        dependencies.clock = &clock;
        dependencies.defaults = &defaults;
        // On a second call the new coordinator is constructed before the old one is destroyed. A
        // reference returned earlier is then no longer valid.
        coordinator = std::make_unique<AppCoordinator>(env, settings, std::move(dependencies));
        return *coordinator;
    }

    // Over real git: sessions open the folder chosen and report to this
    // world; clones run git through `cloner` (the application's own when empty).
    AppCoordinator& makeGitCoordinator(AppCoordinator::Cloner cloner = {}) {
        AppCoordinator::Dependencies dependencies;
        dependencies.sessions = [this](const kelvane::RepositoryLocation& location,
                                       RepositorySession::SignInHandler onNeedsAuth) {
            // Unlike the scripted factory, this one adds nothing to the sessions list, and the
            // context opens the location itself instead of taking an engine from folders.
            auto context = std::make_unique<RepositoryContext>(location, *auth, *crashes);
            return std::make_unique<RepositorySession>(std::move(context), *alerts, *analytics, *crashes,
                                                       std::move(onNeedsAuth), clock);
        };
        dependencies.cloner = std::move(cloner);
        dependencies.locate = AppCoordinator::engineLocate;
        // The session factory is already set, so makeCoordinator keeps it and adds the terminal
        // hook, clock and defaults.
        return makeCoordinator(std::move(dependencies));
    }

    // Makes the folder and remembers it as a workspace (not current).
    Workspace addFolder(const QString& name) {
        // The cleaned path is the key in folders. engine() cleans its path the same way, or a
        // trailing slash would miss the entry.
        const QString path = QDir::cleanPath(scratch.filePath(QStringLiteral("folders/") + name));
        // Just enough of a .git folder to name an origin. No git init runs here, so the folder
        // suits the scripted engine.
        QDir().mkpath(path + QStringLiteral("/.git"));
        QFile config(path + QStringLiteral("/.git/config"));
        if (!config.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write the config";
        config.write("[remote \"origin\"]\n\turl = https://github.com/owner/repo.git\n");
        const QUrl url = WorkspaceService::folderURL(QUrl::fromLocalFile(path));
        folders[path] = Folder{path, url, std::make_shared<FakeGitRepository>(path.toStdString())};
        // Adding a workspace also makes it current, so the earlier choice is copied and put back.
        // With A current, adding B selects B, B is copied as the result, and A is selected again;
        // with none before, none is current afterwards.
        const auto previous = workspaceService->currentWorkspace();
        workspaceService->addOrSelectWorkspace(url);
        const Workspace added = *workspaceService->currentWorkspace();
        workspaceService->setCurrentWorkspace(previous);
        return added;
    }

    FakeGitRepository& engine(const Workspace& workspace) {
        return *folders.at(QDir::cleanPath(workspace.path.toLocalFile())).fake;
    }

    // Selects and waits until its open has ended on screen.
    void open(const Workspace& workspace) {
        coordinator->selectWorkspace(workspace);
        // Any route but loading ends the wait, so a failed open shows up in the next assertion and
        // not as a timeout. A failed ASSERT leaves only this function, not the calling test.
        ASSERT_TRUE(processEventsUntil([&] { return coordinator->route() != AppCoordinator::Route::loading; }));
        ASSERT_EQ(coordinator->route(), AppCoordinator::Route::repository);
    }

    // The alert text when one is up, and takes it down.
    QString takeAlert() {
        if (!alerts->isShowing()) return {};
        alerts->setIsShowing(false);
        // Read after the alert was taken down, so this relies on the presenter keeping its text
        // when hidden.
        return alerts->message();
    }

    QStringList crashAreas() const {
        QStringList areas;
        for (const auto& record : crashes->records()) {
            // Expects each record to carry an area in its context. The areas keep the order of the
            // records, so tests can compare the whole list.
            areas.append(record.context.value(QStringLiteral("area"))->primitiveValue().toString());
        }
        return areas;
    }

    QString workspaceName() const {
        const auto& current = workspaceService->currentWorkspace();
        // The placeholder lets a test compare plain strings even when no workspace is current.
        return current ? current->name : QStringLiteral("(none)");
    }

    QStringList workspaceNames() const {
        QStringList names;
        for (const auto& workspace : workspaceService->workspaces()) names.append(workspace.name);
        return names;
    }

    // Declaration order matters here: defaults needs the path from scratch, and settings and
    // workspaceService need defaults. Members are destroyed in reverse, so the folder and the
    // defaults outlive what uses them.
    QTemporaryDir scratch;
    UserDefaults defaults{scratch.filePath(QStringLiteral("defaults.json"))};
    AppSettings settings{defaults};
    ManualClock clock;
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    // Made in the constructor body and not here, because the fake store has to be installed first.
    std::shared_ptr<ScriptedAuthManager> auth;
    std::shared_ptr<WorkspaceService> workspaceService = std::make_shared<WorkspaceService>(defaults);
    std::shared_ptr<ErrorPresenter> alerts = std::make_shared<ErrorPresenter>();
    std::shared_ptr<RecordingAnalyticsReporter> analytics = std::make_shared<RecordingAnalyticsReporter>();
    std::shared_ptr<RecordingCrashReporter> crashes = std::make_shared<RecordingCrashReporter>();
    std::shared_ptr<RecordingObservabilityReporter> observability = std::make_shared<RecordingObservabilityReporter>();
    CountingUpdaterBackend* updater = nullptr;
    std::shared_ptr<AppEnvironment> env;
    std::map<QString, Folder> folders;
    // Every session the factory made, in order; null once destroyed.
    std::vector<QPointer<RepositorySession>> sessions;
    QStringList terminals;
    // Whether the terminal program "starts".
    bool terminalFound = true;
    std::unique_ptr<AppCoordinator> coordinator;
};

}  // namespace nemora::testing
