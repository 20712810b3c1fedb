#include "Tools/Screenshots/CommitDetailScene.h"

#include "App/Shell/MainWindow.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Services/FileOpening.h"
#include "Core/Utilities/DetachedTask.h"
#include "Features/CommitDetail/CommitView.h"
#include "Features/CommitDetail/CommitViewModel.h"
#include "Tools/Screenshots/ScreenshotContext.h"
#include "Tools/Screenshots/ScreenshotSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QPointer>

#include <memory>
#include <stdexcept>

namespace nemora {

namespace {

// The photograph opens and reveals nothing.
class NoOpening final : public FileOpening {
public:
    void open(const QStringList&) override {}
    void reveal(const QStringList&) override {}
};

// Everything the scene's pane stands on, released with the window.
class CommitDetailOwner final : public QObject {
public:
    explicit CommitDetailOwner(QObject* parent) : QObject(parent) {}
    ~CommitDetailOwner() override {
        delete view.data();
        model.reset();
        base.reset();
    }

    std::unique_ptr<ScreenshotSession> base;
    NoOpening opener;
    std::unique_ptr<CommitViewModel> model;
    QPointer<CommitView> view;
};

// The flag is shared: a loadCommitDetail that outlives the wait writes nowhere stale.
QCoro::Task<void> loadCommitDetail(RepositoryContext& context, std::shared_ptr<bool> done) {
    try {
        auto loading = context.loadInitialData(500);
        co_await std::move(loading);
    } catch (...) {
        *done = true;
        throw;
    }
    *done = true;
}

// Gives up after a while: a failed loadCommitDetail shows nothing and ends nothing.
void waitFor(const std::function<bool()>& condition) {
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

}  // namespace

QWidget* makeCommitDetailScene(ScreenshotContext& context) {
    if (!context.repositoryPath) throw std::runtime_error("no repository to show");
    auto* owner = new CommitDetailOwner(&context.window);
    owner->base = std::make_unique<ScreenshotSession>(QDir(*context.repositoryPath).absolutePath().toStdString());
    RepositorySession& session = owner->base->session();
    auto done = std::make_shared<bool>(false);
    startDetached(loadCommitDetail(session.context(), done), logUnexpectedFailure);
    waitFor([done] { return *done; });
    session.context().cancelBackgroundWork();

    owner->model = std::make_unique<CommitViewModel>(session);
    owner->view = new CommitView(*owner->model, session.selection(), owner->opener);
    owner->view->setAttribute(Qt::WA_DeleteOnClose, false);
    owner->view->resize(380, 640);
    // The newest commit with a few files, so the list has rows to show.
    for (const auto& id : session.context().commitManager().commitIDs()) {
        session.selection().setSelectedCommitId(id);
        waitFor([&] { return owner->model->selectedCommit() && owner->model->selectedCommit()->id == id; });
        if (owner->model->filteredFiles().size() > 1) break;
    }
    // The line counts follow the list.
    waitFor([&] { return !owner->model->lineStatsPending(); });
    auto& list = owner->view->fileList();
    if (list.model()->rowCount() > 0) list.setCurrentIndex(list.model()->index(0, 0));
    return owner->view;
}

}  // namespace nemora
