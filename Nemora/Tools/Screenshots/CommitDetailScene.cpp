/*
 * Builds the commit pane for a screenshot: it opens the repository named by the context, loads its
 * commits, selects one and returns the view once its line counts are in. An owner object parented
 * to the main window keeps the session, model and view alive after the function returns. A missing
 * path or an empty history is thrown as an exception.
 */
#include "Tools/Screenshots/CommitDetailScene.h"

#include "App/Shell/MainWindow.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Services/FileOpening.h"
#include "Features/CommitDetail/CommitView.h"
#include "Features/CommitDetail/CommitViewModel.h"
#include "Tools/Screenshots/SceneLoading.h"
#include "Tools/Screenshots/SceneWait.h"
#include "Tools/Screenshots/ScreenshotContext.h"
#include "Tools/Screenshots/ScreenshotSession.h"

#include <QDir>
#include <QListView>
#include <QPointer>

#include <algorithm>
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
    // The view uses the model and the model uses the session, so they go in that order. The view
    // has no parent and QPointer does not own it, hence the explicit delete.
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

}  // namespace

QWidget* makeCommitDetailScene(ScreenshotContext& context) {
    if (!context.repositoryPath) throw std::runtime_error("no repository to show");
    // Parented at once, so the window still releases the owner if a later step throws.
    auto* owner = new CommitDetailOwner(&context.window);
    owner->base = std::make_unique<ScreenshotSession>(QDir(*context.repositoryPath).absolutePath().toStdString());
    RepositorySession& session = owner->base->session();
    loadForScene(session.context(), 500);

    owner->model = std::make_unique<CommitViewModel>(session);
    owner->view = new CommitView(*owner->model, session.selection(), owner->opener);
    // The owner deletes the view, so closing it must not.
    owner->view->setAttribute(Qt::WA_DeleteOnClose, false);
    owner->view->resize(380, 640);
    // Among the newest commits, one with a few files, so the list has rows
    // to show; the newest when each changed one file.
    const auto select = [&](const std::string& id) {
        session.selection().setSelectedCommitId(id);
        // Comparing ids matters because the model may still show the previously selected commit.
        SceneWait::require([&] { return owner->model->selectedCommit() && owner->model->selectedCommit()->id == id; },
                           QStringLiteral("showing a commit"));
    };
    const auto& ids = session.context().commitManager().commitIDs();
    if (ids.empty()) throw std::runtime_error("the repository has no commit");
    // The end of the search, not a commit: with 12 commits it covers all 12, with 500 only the
    // first 30.
    const auto newest = ids.begin() + std::min<std::ptrdiff_t>(std::ssize(ids), 30);
    // The test selects each commit it tries, so a match is already on show when the search stops.
    // Without one, the last commit tried is showing, and the first has to be selected again.
    const auto withFiles = std::find_if(ids.begin(), newest, [&](const std::string& id) {
        select(id);
        return owner->model->filteredFiles().size() > 1;
    });
    if (withFiles == newest) select(ids.front());
    // The line counts follow the list.
    SceneWait::require([&] { return !owner->model->lineStatsPending(); }, QStringLiteral("counting the lines"));
    auto& list = owner->view->fileList();
    if (list.model()->rowCount() > 0) list.setCurrentIndex(list.model()->index(0, 0));
    return owner->view;
}

}  // namespace nemora
