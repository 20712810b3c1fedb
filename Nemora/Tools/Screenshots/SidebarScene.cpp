/*
 * Shows the sidebar alone, over its own session on the context's repository, beside two invented
 * workspaces. The session is loaded first, then the model and view are built on it, and finally
 * one branch group per section is opened. One owner object, a child of the main window, keeps all
 * of this alive after the function returns.
 */
#include "Tools/Screenshots/SidebarScene.h"

#include "App/Shell/MainWindow.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Services/WorkspaceService.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/Sidebar/SidebarTreeModel.h"
#include "Features/Sidebar/SidebarTreeView.h"
#include "Features/Sidebar/SidebarView.h"
#include "Features/Sidebar/SidebarViewModel.h"
#include "Features/Sidebar/WorkspaceListSource.h"
#include "Tools/Screenshots/SceneLoading.h"
#include "Tools/Screenshots/ScreenshotContext.h"
#include "Tools/Screenshots/ScreenshotSession.h"

#include <QDir>

#include <memory>
#include <stdexcept>

namespace nemora {

namespace {

// Everything the scene's sidebar stands on, released with the window.
class SidebarOwner final : public QObject {
public:
    explicit SidebarOwner(QObject* parent) : QObject(parent) {}
    // The order matters: the view uses the model and the pending store, and the model uses the
    // session, which base shuts down as it goes. The view is a QPointer, so if it was already
    // destroyed this deletes null, which does nothing.
    ~SidebarOwner() override {
        delete view.data();
        model.reset();
        base.reset();
    }

    std::unique_ptr<ScreenshotSession> base;
    std::unique_ptr<WorkspaceService> workspaces;
    std::unique_ptr<SidebarViewModel> model;
    PendingConfirmationStore pending;
    QPointer<SidebarView> view;
};

}  // namespace

QWidget* makeSidebarScene(ScreenshotContext& context) {
    if (!context.repositoryPath) throw std::runtime_error("no repository to show");
    // Parented at once, so if a later step throws, the main window still frees whatever was built
    // so far.
    auto* owner = new SidebarOwner(&context.window);
    // The absolute form gives the workspace a real name: for a path of "." dirName() would return
    // just ".", not the folder's name.
    const QString path = QDir(*context.repositoryPath).absolutePath();
    owner->base = std::make_unique<ScreenshotSession>(path.toStdString());
    UserDefaults& defaults = owner->base->defaults();
    RepositorySession& session = owner->base->session();
    owner->workspaces = std::make_unique<WorkspaceService>(defaults);
    const Workspace current{QDir(path).dirName(), WorkspaceService::folderURL(QUrl::fromLocalFile(path)), {}};
    owner->workspaces->setWorkspaces({current,
                                      Workspace{QStringLiteral("website"),
                                                QUrl::fromLocalFile(QStringLiteral("/home/me/src/website/")), {}},
                                      Workspace{QStringLiteral("tools"),
                                                QUrl::fromLocalFile(QStringLiteral("/home/me/src/tools/")), {}}});
    // Done before the model and view exist, so they are built over a session that already has its
    // data.
    loadForScene(session.context(), 500);

    owner->model = std::make_unique<SidebarViewModel>(session, WorkspaceListSource::of(*owner->workspaces));
    owner->view = new SidebarView(*owner->model, owner->pending, defaults);
    // Closing the view must not delete it, since its lifetime belongs to the owner.
    owner->view->setAttribute(Qt::WA_DeleteOnClose, false);
    owner->view->setSelectedWorkspace(current);
    owner->view->resize(300, 640);
    // One prefix group open, as a user would have it.
    auto& tree = owner->view->model();
    // Each section is searched on its own and the break leaves only the inner loop. With rows
    // branch, group, group, row 1 is expanded and row 2 stays closed; a section with no group is
    // left as it is.
    for (SidebarSection section : {SidebarSection::local, SidebarSection::remote}) {
        const QModelIndex parent = tree.sectionIndex(section);
        for (int row = 0; row < tree.rowCount(parent); ++row) {
            const QModelIndex index = tree.index(row, 0, parent);
            if (tree.row(index)->kind != SidebarRow::Kind::branchGroup) continue;
            owner->view->treeView()->expand(index);
            break;
        }
    }
    return owner->view;
}

}  // namespace nemora
