/*
 * Puts the commit detail pane on view over a real repository. The scene function builds a
 * SceneOwner under the main window, which holds the services, session, model and view that refer
 * to one another. It then runs the event loop until the repository has loaded, selects commits in
 * turn until one shows more than one file, and returns the view. Credentials, alerts and file
 * opening are given classes whose methods do nothing.
 */
#include "App/Screenshots/CommitDetailScene.h"

#include "App/Screenshots/ScreenshotContext.h"
#include "App/Shell/MainWindow.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Services/Analytics/NoopAnalyticsReporter.h"
#include "Core/Services/Analytics/NoopCrashReporter.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Services/FileOpening.h"
#include "Core/Services/GitHub/GitHubAuthManager.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Utilities/DetachedTask.h"
#include "Features/CommitDetail/CommitView.h"
#include "Features/CommitDetail/CommitViewModel.h"
#include "GitRepository/GitRepository.h"
#include "ObjectCache/ObjectCache.h"
#include "Protocols/CredentialWritable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace nemora {

namespace {

class NoCredentials final : public kelvane::CredentialWritable {
public:
    void storeCredential(const std::string&, const std::string&, const std::string&) override {}
    void eraseCredential(const std::string&, const std::string&) override {}
};

// An error raised while the pane is on view puts no dialog over it.
class QuietAlerts final : public ErrorReporting {
public:
    void showAlert(std::exception_ptr) override {}
};

// The photograph opens and reveals nothing.
class NoOpening final : public FileOpening {
public:
    void open(const QStringList&) override {}
    void reveal(const QStringList&) override {}
};

// Everything the scene's pane stands on, released with the window.
class SceneOwner final : public QObject {
public:
    explicit SceneOwner(QObject* parent) : QObject(parent) {}
    ~SceneOwner() override {
        // QPointer does not own the view, so it is deleted by hand, and first: it refers to the
        // model, and the model to the session. If the view is already gone the pointer is null and
        // the delete does nothing.
        delete view.data();
        model.reset();
        if (session) session->shutdown();
        session.reset();
    }

    // Declared first so that it is destroyed last: QTemporaryDir removes its folder then, and the
    // settings file lies in it.
    QTemporaryDir folder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<GitHubAuthManager> auth;
    NoopCrashReporter crashes;
    QuietAlerts alerts;
    NoopAnalyticsReporter analytics;
    NoOpening opener;
    std::unique_ptr<RepositorySession> session;
    std::unique_ptr<CommitViewModel> model;
    QPointer<CommitView> view;
};

// Sets done on success and on failure alike, because the waiting side looks at nothing else.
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

// Gives up after a while: a failed load shows nothing and ends nothing.
void waitFor(const std::function<bool()>& condition) {
    // The condition is tested before the clock, so one that already holds returns without handling
    // events. The limit is 20000 ms, looked at between rounds of events.
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

}  // namespace

QWidget* makeCommitDetailScene(ScreenshotContext& context) {
    if (!context.repositoryPath) throw std::runtime_error("no repository to show");
    auto* owner = new SceneOwner(&context.window);
    // Settings go to a file in the temporary folder, so the user's own are neither read nor
    // changed.
    owner->defaults = std::make_unique<UserDefaults>(owner->folder.filePath(QStringLiteral("defaults.json")));
    GitHubAuthManager::Dependencies dependencies{std::make_shared<NoCredentials>()};
    dependencies.defaults = owner->defaults.get();
    owner->auth = std::make_unique<GitHubAuthManager>(std::move(dependencies));

    const std::filesystem::path repo = QDir(*context.repositoryPath).absolutePath().toStdString();
    auto engine = std::make_shared<kelvane::GitRepository>(repo, std::make_shared<kelvane::ObjectCache>());
    owner->session = std::make_unique<RepositorySession>(
        std::make_unique<RepositoryContext>(engine, repo, *owner->auth, owner->crashes, Clock::steady()),
        owner->alerts, &owner->analytics, &owner->crashes, [] {});
    bool done = false;
    startDetached(load(owner->session->context(), done), [](std::exception_ptr) {});
    waitFor([&] { return done; });
    owner->session->context().cancelBackgroundWork();

    owner->model = std::make_unique<CommitViewModel>(*owner->session);
    owner->view = new CommitView(*owner->model, owner->session->selection(), owner->opener);
    // Closing must leave the view alive, as SceneOwner deletes it ahead of its model.
    owner->view->setAttribute(Qt::WA_DeleteOnClose, false);
    owner->view->resize(380, 640);
    // The newest commit with a few files, so the list has rows to show.
    for (const auto& id : owner->session->context().commitManager().commitIDs()) {
        // The wait is needed before the files are counted: until the model has taken up this id,
        // the list may still be the previous commit's. With commits of 1, 0 and 4 files the loop
        // stops at the third; if none has two, the last one tried stays selected.
        owner->session->selection().setSelectedCommitId(id);
        waitFor([&] { return owner->model->selectedCommit() && owner->model->selectedCommit()->id == id; });
        if (owner->model->filteredFiles().size() > 1) break;
    }
    auto& list = owner->view->fileList();
    // A commit without files leaves the list with no current row.
    if (list.model()->rowCount() > 0) list.setCurrentIndex(list.model()->index(0, 0));
    return owner->view;
}

}  // namespace nemora
