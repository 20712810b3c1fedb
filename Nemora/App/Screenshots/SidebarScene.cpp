/*
 * Puts the sidebar on view over a real repository and a short list of workspaces. The scene
 * function fills a SceneOwner step by step: settings in a temporary folder, workspaces, sign-in,
 * then the session. It runs the event loop until the repository has loaded, and only then builds
 * the model and the view, selects the current workspace and expands a branch group in each section
 * that has one. The owner is a child of the main window and takes everything down with it.
 */
#include "App/Screenshots/SidebarScene.h"

#include "App/Screenshots/ScreenshotContext.h"
#include "App/Shell/MainWindow.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/Analytics/NoopAnalyticsReporter.h"
#include "Core/Services/Analytics/NoopCrashReporter.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Services/GitHub/GitHubAuthManager.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Services/WorkspaceService.h"
#include "Core/Utilities/DetachedTask.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/Sidebar/SidebarTreeModel.h"
#include "Features/Sidebar/SidebarTreeView.h"
#include "Features/Sidebar/SidebarView.h"
#include "Features/Sidebar/SidebarViewModel.h"
#include "Features/Sidebar/WorkspaceListSource.h"
#include "GitRepository/GitRepository.h"
#include "ObjectCache/ObjectCache.h"
#include "Protocols/CredentialWritable.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace nemora {

namespace {

// The photograph signs nobody in and keeps no secret.
class NoCredentials final : public kelvane::CredentialWritable {
public:
    void storeCredential(const std::string&, const std::string&, const std::string&) override {}
    void eraseCredential(const std::string&, const std::string&) override {}
};

// A failed load stays silent: the sidebar appears with whatever was read, and no dialog covers it.
class QuietAlerts final : public ErrorReporting {
public:
    void showAlert(std::exception_ptr) override {}
};

// Everything the scene's sidebar stands on, released with the window.
class SceneOwner final : public QObject {
public:
    explicit SceneOwner(QObject* parent) : QObject(parent) {}
    ~SceneOwner() override {
        // Runs against the order of building: the view uses the model and the model uses the
        // session, so each goes before what it stands on. The session is shut down before it is
        // destroyed, and the test covers a scene that failed before it had one.
        delete view.data();
        model.reset();
        if (session) session->shutdown();
        session.reset();
    }

    // Has to stay ahead of defaults: members are destroyed in reverse order, so the folder is
    // removed after the settings object that writes into it.
    QTemporaryDir folder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<WorkspaceService> workspaces;
    std::unique_ptr<GitHubAuthManager> auth;
    NoopCrashReporter crashes;
    QuietAlerts alerts;
    NoopAnalyticsReporter analytics;
    std::unique_ptr<RepositorySession> session;
    std::unique_ptr<SidebarViewModel> model;
    // The view refers to this store, and is gone before it because the destructor's body runs
    // before members are destroyed.
    PendingConfirmationStore pending;
    QPointer<SidebarView> view;
};

// The flag is a variable of the caller, which has to stay in its waiting loop until it is set.
// Both ways out set it, and a failure is then thrown on to the detached task's handler.
QCoro::Task<void> load(RepositoryContext& context, bool& done) {
    try {
        auto loading = context.loadInitialData(500);
        co_await std::move(loading);
    } catch (...) {
        done = true;
        throw;
    }
    done = true;
}

}  // namespace

// Throws when the context has no repository. The returned view belongs to the SceneOwner, not to
// the caller.
QWidget* makeSidebarScene(ScreenshotContext& context) {
    if (!context.repositoryPath) throw std::runtime_error("no repository to show");
    auto* owner = new SceneOwner(&context.window);
    owner->defaults = std::make_unique<UserDefaults>(owner->folder.filePath(QStringLiteral("defaults.json")));
    owner->workspaces = std::make_unique<WorkspaceService>(*owner->defaults);
    // The absolute form is needed for the name below: "." would be called ".", while /home/me/demo
    // gives "demo".
    const QString path = QDir(*context.repositoryPath).absolutePath();
    const Workspace current{QDir(path).dirName(), WorkspaceService::folderURL(QUrl::fromLocalFile(path)), {}};
    // The repository being shown comes first; the other two are samples that give the list more
    // rows.
    owner->workspaces->setWorkspaces({current,
                                      Workspace{QStringLiteral("website"),
                                                QUrl::fromLocalFile(QStringLiteral("/home/me/src/website/")), {}},
                                      Workspace{QStringLiteral("tools"),
                                                QUrl::fromLocalFile(QStringLiteral("/home/me/src/tools/")), {}}});
    GitHubAuthManager::Dependencies dependencies{std::make_shared<NoCredentials>()};
    dependencies.defaults = owner->defaults.get();
    owner->auth = std::make_unique<GitHubAuthManager>(std::move(dependencies));

    const std::filesystem::path repo = path.toStdString();
    auto engine = std::make_shared<kelvane::GitRepository>(repo, std::make_shared<kelvane::ObjectCache>());
    owner->session = std::make_unique<RepositorySession>(
        std::make_unique<RepositoryContext>(engine, repo, *owner->auth, owner->crashes, Clock::steady()),
        owner->alerts, &owner->analytics, &owner->crashes, [] {});
    bool done = false;
    // This loop has no time limit and ends only through the flag, so load() must set it when
    // loading fails too. The empty handler drops the error.
    startDetached(load(owner->session->context(), done), [](std::exception_ptr) {});
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    owner->session->context().cancelBackgroundWork();

    owner->model = std::make_unique<SidebarViewModel>(*owner->session, WorkspaceListSource::of(*owner->workspaces));
    owner->view = new SidebarView(*owner->model, owner->pending, *owner->defaults);
    // SceneOwner deletes the view itself, so closing must not.
    owner->view->setAttribute(Qt::WA_DeleteOnClose, false);
    owner->view->setSelectedWorkspace(current);
    owner->view->resize(300, 640);
    // One prefix group open, as a user would have it.
    auto& tree = owner->view->model();
    // Each section is searched on its own, so up to two groups are opened, one local and one
    // remote.
    for (SidebarSection section : {SidebarSection::local, SidebarSection::remote}) {
        const QModelIndex parent = tree.sectionIndex(section);
        for (int row = 0; row < tree.rowCount(parent); ++row) {
            const QModelIndex index = tree.index(row, 0, parent);
            if (tree.row(index)->kind != SidebarRow::Kind::branchGroup) continue;
            // Only the first group is opened, as the break ends this section's search. With the
            // rows main, feature (a group) and fix (a group), row 1 expands and row 2 stays
            // closed. A section without groups is left as it is.
            owner->view->treeView()->expand(index);
            break;
        }
    }
    return owner->view;
}

}  // namespace nemora
