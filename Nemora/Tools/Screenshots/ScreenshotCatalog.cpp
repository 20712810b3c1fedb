/*
 * Builds the table of scenes for a screenshot run: each entry pairs a file name with a function
 * that brings a widget on view and, for some, a second one that takes it away again. The helpers
 * before the table make widgets filled with sample data, scenes over the fixture repository, or
 * drive the main window through its coordinator, session and selection. Scenes that open a
 * repository or raise a question wait through SceneWait until the result is there, and only then
 * return their widget. Objects that a widget or its actions may still reach after the scene
 * function returns are static or owned by the main window.
 */
#include "Tools/Screenshots/ScreenshotCatalog.h"

#include "App/Coordinator/AppCoordinator.h"
#include "App/Coordinator/RepositoryViewModels.h"
#include "App/Shell/AboutWindowPresenter.h"
#include "App/Shell/MainWindow.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Services/FileOpening.h"
#include "DesignSystem/ConfirmationDialog.h"
#include "Features/Confirmations/ConfirmationDialogsController.h"
#include "Features/Confirmations/PendingConfirmationStore.h"
#include "Features/ContextMenus/CommitContextMenu.h"
#include "Features/ContextMenus/FileContextMenu.h"
#include "Features/ContextMenus/MenuBuilder.h"
#include "Features/ContextMenus/MultiSelectionContextMenu.h"
#include "Features/ContextMenus/TagContextMenu.h"
#include "Features/Diff/DiffViewModel.h"
#include "Features/Refs/CreateRefView.h"
#include "Tools/Screenshots/CommitDetailScene.h"
#include "Tools/Screenshots/CommitHistoryScene.h"
#include "Tools/Screenshots/ConflictEditorScene.h"
#include "Tools/Screenshots/ConflictScenes.h"
#include "Tools/Screenshots/SettingsScenes.h"
#include "Tools/Screenshots/SidebarScene.h"
#include "Tools/Screenshots/WorkingTreeScene.h"
// Toolbar, forms and sheets of the repository screen.
#include "Features/Clone/CloneDialog.h"
#include "Features/Publish/CreateRemoteRepoView.h"
#include "Features/RebaseSummary/RebaseSummaryView.h"
#include "Features/Shortcuts/KeyboardShortcutsView.h"
#include "Features/Toolbar/CreateRefToolbarButton.h"
#include "Features/Toolbar/ToolbarView.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QTreeWidget>

#include <algorithm>
#include <coroutine>
// Diff tables
#include "DesignSystem/Tables/HoverTableView.h"
#include "DesignSystem/Tables/ScrollSyncGroup.h"
#include <kelvane/Diffing/GitDiffParser.h>
#include "Features/Diff/DiffRenderer.h"
#include "Features/Diff/SectionedDiffTableView.h"
#include "Features/WorkingTree/FileListPanel.h"
#include "Features/WorkingTree/StagedFilesListView.h"
#include "Tools/Screenshots/DiffViewScene.h"
// Questions, drop menus, and the pieces of the working tree.
#include "App/Coordinator/AppEnvironment.h"
#include "Core/Domain/Conflict/ConflictKind.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Services/Authentication/SignInPrompt.h"
#include "Core/Services/ErrorPresenter.h"
#include "Core/Utilities/Localized.h"
#include "Features/CommitList/BranchDropMenu.h"
#include "Features/Conflict/DeleteConflict/DeleteConflictDialog.h"
#include "Features/ContextMenus/CommittedFileContextMenu.h"
#include "Features/ContextMenus/CommittedFileMenuModel.h"
#include "Features/WorkingTree/CommitSectionView.h"
#include "Features/WorkingTree/CommitVerbosityPopover.h"
#include "Features/WorkingTree/WorkingTreeView.h"
#include "Support/Fixtures/FixtureRepository.h"
#include "Tools/Screenshots/SceneChange.h"
#include "Tools/Screenshots/SceneWait.h"

#include <filesystem>
#include <functional>

#include <QHBoxLayout>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>

#include <stdexcept>

namespace nemora {

namespace {

// The menus photographed without a repository: every item on view, none acting.
PendingConfirmationStore& sceneStore() {
    // One store for the whole run, shared by the menus and most toolbar scenes. Being static, it
    // outlives each widget built with a reference to it.
    static PendingConfirmationStore store;
    return store;
}

QWidget* menuScene(ScreenshotContext& context, const std::vector<MenuItem>& items) {
    QMenu* menu = MenuBuilder::build(items, &context.window);
    // The main window is the menu's parent and would keep it until the end of the run; this frees
    // it as soon as it is closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu has not been shown yet, so it is given the size of its items here.
    menu->adjustSize();
    return menu;
}

QWidget* confirmationScene(ScreenshotContext& context, const PendingConfirmationAction& action) {
    const auto content = action.confirmation();
    // The dialog starts with a general title and two handlers that do nothing, so neither answer
    // acts on a repository. apply() then gets the action's own content. Use this only for actions
    // whose confirmation() yields content, because the result is dereferenced.
    auto* dialog = new ConfirmationDialog(QStringLiteral("global.confirmDialog.areYouSure"), std::nullopt,
                                          QStringLiteral("global.yes"), [] {}, [] {}, &context.window);
    ConfirmationDialogsController::apply(*dialog, *content);
    // A modal dialog would block input to the other windows while the run goes on.
    dialog->setWindowModality(Qt::NonModal);
    return dialog;
}

// The toolbar without a session, showing `state`, in a window of its own.
ToolbarView* toolbarScene(ScreenshotContext& context, const ToolbarState& state, PendingConfirmationStore& store) {
    auto* host = new QMainWindow(&context.window, Qt::Window);
    // The session is null, so what the toolbar shows comes from applyState() below and not from a
    // repository.
    auto* toolbar = new ToolbarView(nullptr, store, [] {}, host);
    host->addToolBar(toolbar);
    host->setCentralWidget(new QWidget(host));
    host->resize(900, 120);
    toolbar->applyState(state);
    // The host is shown here because the caller receives only the toolbar, and a child widget is
    // on view only inside a visible window.
    host->show();
    return toolbar;
}

// The base of the toolbar, toolbar-pushing and toolbar-create-popover entries, so a change here
// alters all three pictures. toolbar-detached starts from a default state instead, which has no
// branch name.
ToolbarState sampleToolbarState() {
    ToolbarState state;
    // A repository with an origin and nobody signed in: git's credentials.
    state.hasOrigin = true;
    state.currentBranchName = "main";
    state.syncStatus = BranchSyncStatus::diverged;
    state.aheadCount = 2;
    state.behindCount = 3;
    state.undoActionName = QStringLiteral("Create Branch “feature/login”");
    return state;
}

// Resumes its awaiter the moment `object` is destroyed, so that a picture's
// running clone leaves nothing suspended at exit.
struct UntilDestroyed {
    QPointer<QObject> object;
    // An object that is already gone will not emit destroyed again, so the awaiter must go on
    // without suspending.
    bool await_ready() const noexcept { return !object; }
    void await_suspend(std::coroutine_handle<> waiter) const {
        // The waiter is resumed from within the object's destructor. Code after the co_await must
        // therefore not use the object; runningClone() has none there.
        QObject::connect(object.data(), &QObject::destroyed, [waiter] { waiter.resume(); });
    }
    void await_resume() const noexcept {}
};

// A clone that reports one line and runs until `until` goes.
QCoro::Task<void> runningClone(QObject& until, CloneView::ProgressHandler onProgress) {
    const UntilDestroyed gone{&until};
    // Reported before the coroutine suspends, so the form has its progress line as soon as the
    // clone starts. The figures agree with each other: 1234 of 2741 is 45 percent.
    onProgress(kelvane::CloneProgress{"Receiving objects", 45, 1234, 2741});
    co_await gone;
}

// Publishes nothing: the coroutine ends at once with false, whatever name and visibility it is
// given.
QCoro::Task<bool> idlePublish(QString, bool) { co_return false; }

// Either commit may be missing: a removed entry has no new commit and an added one has no old
// commit. The patch is empty unless given, as it is for the modified entry of the rebase summary.
kelvane::RangeDiffEntry sampleEntry(kelvane::RangeDiffEntry::Change change, std::optional<std::string> oldCommit,
                                    std::optional<std::string> newCommit, std::string subject, std::string patch = {}) {
    kelvane::RangeDiffEntry entry;
    entry.change = change;
    entry.oldCommit = std::move(oldCommit);
    entry.newCommit = std::move(newCommit);
    entry.subject = std::move(subject);
    entry.patch = std::move(patch);
    return entry;
}

QWidget* welcomeScene(ScreenshotContext& context) {
    AppCoordinator& coordinator = context.window.coordinator();
    // An earlier scene may have left a repository open, and that has to be closed first. On the
    // start screen already, there is nothing to close.
    if (coordinator.route() != AppCoordinator::Route::welcome) coordinator.closeRepo(AnalyticsWorkspaceCloseReason::user);
    return &context.window;
}

// The main window on the fixture's repository.
QWidget* repositoryScene(ScreenshotContext& context) {
    // Without a repository this returns null instead of throwing; windowSession() turns that null
    // into an exception for the scenes that cannot do without a session.
    if (!context.repositoryPath) return nullptr;
    AppCoordinator& coordinator = context.window.coordinator();
    coordinator.addOrSelectWorkspace({{QUrl::fromLocalFile(*context.repositoryPath)}, nullptr}, AnalyticsSource::command);
    // The route alone is not enough to go on, because the view models are dereferenced right after
    // this wait.
    SceneWait::require(
        [&coordinator] {
            return coordinator.route() == AppCoordinator::Route::repository && coordinator.currentViewModels();
        },
        QStringLiteral("opening the repository"));
    const CommitManager& commits = coordinator.currentViewModels()->session().context().commitManager();
    // The history is waited for separately, since the view models can be there before any commit
    // is. A repository without commits never meets this condition and ends in the exception from
    // require() once loadBound has passed.
    SceneWait::require([&commits] { return !commits.commitIDs().empty(); }, QStringLiteral("loading the history"));
    return &context.window;
}

RepositorySession& windowSession(ScreenshotContext& context) {
    // Opening the repository here lets a scene that needs the session run by itself or after the
    // start screen, without relying on an earlier entry. The reference is reached through the
    // current view models, so ask for it anew in each scene instead of keeping it.
    if (!repositoryScene(context)) throw std::runtime_error("no repository to show");
    return context.window.coordinator().currentViewModels()->session();
}

// The repository window with the fixture's change selected: its diff laid
// over the history.
QWidget* repositoryDiffScene(ScreenshotContext& context) {
    RepositorySession& session = windowSession(context);
    RepositoryViewModels& viewModels = *context.window.coordinator().currentViewModels();
    // The same choice of file as in the diff tables, so both show the same change of the fixture.
    const SceneChange change = SceneChange::of(context.requireFixture());
    if (change.commit) {
        session.selection().setSelectedCommitId(*change.commit);
        // The listing behind SceneChange holds names only, so the file is entered as modified
        // whatever the commit did to it.
        session.selection().setSelectedFile(
            GitFile::committed(kelvane::CommittedFile(change.path, kelvane::GitChangeType::modified())));
    } else {
        const auto& manager = session.context().workingTreeManager();
        // The unstaged list is searched first: a file with both staged and unstaged changes is
        // selected as its unstaged row, and the break keeps the staged row from replacing it.
        for (const auto* rows : {&manager.unstaged(), &manager.staged()}) {
            const auto file = std::find_if(rows->begin(), rows->end(),
                                           [&change](const GitFile& candidate) { return candidate.path() == change.path; });
            if (file == rows->end()) continue;
            session.selection().setSelectedFile(*file);
            break;
        }
    }
    // The selection only sets the diff loading; its hunks arrive while events run. A change that
    // yields no hunks ends in an exception that names the path.
    SceneWait::require([&viewModels] { return !viewModels.diff().hunkModels().empty(); },
                       QStringLiteral("loading the diff of ") + QString::fromStdString(change.path));
    return &context.window;
}

// The question the main window asks, once it is on view.
template <typename Dialog>
Dialog* shownDialog(ScreenshotContext& context, const QString& what) {
    Dialog* shown = nullptr;
    SceneWait::require(
        [&] {
            // The search is repeated at each check because the dialog may be created only while
            // events run. Hidden dialogs left by earlier scenes are passed over, and of several
            // visible ones the last found is returned.
            for (Dialog* dialog : context.window.findChildren<Dialog*>()) {
                if (dialog->isVisible()) shown = dialog;
            }
            return shown != nullptr;
        },
        what);
    return shown;
}

// A question of the repository screen, raised as the session raises it.
QWidget* questionScene(ScreenshotContext& context, const std::function<void(RepositoryUIState&)>& raise) {
    // `raise` only changes the state of the session's screen. The window puts up the dialog in
    // answer, which is why the widget has to be waited for and cannot be returned by `raise`
    // itself.
    raise(windowSession(context).uiState());
    return shownDialog<ConfirmationDialog>(context, QStringLiteral("showing the question"));
}

// Answered as the user would leave it: Cancel.
void cancelQuestion(ScreenshotContext& context) {
    for (ConfirmationDialog* dialog : context.window.findChildren<ConfirmationDialog*>()) {
        // Clicking the button runs the dialog's own cancel handling, which hiding it would pass
        // by. Dialogs that are not visible are not clicked, so a question answered before is not
        // answered twice.
        if (dialog->isVisible()) dialog->cancelButton()->click();
    }
}

// What the application shows when a feature asks for an account: with no
// account service in the build, an alert saying so.
QWidget* signInRequestScene(ScreenshotContext& context) {
    AppEnvironment& environment = context.window.coordinator().env();
    // The callback is empty, so nothing would follow even if an account were given. The alert is
    // later taken down through the error presenter, in the closing step of the sign-in-request
    // entry.
    environment.signInPrompt().requireSignIn(Localized(QStringLiteral("workingTree.commitSection.signInToGenerate")),
                                             std::nullopt, [] {});
    return shownDialog<QMessageBox>(context, QStringLiteral("asking for an account"));
}

// A file of a stash entry, in the commit detail of that entry.
class StashEntryFiles final : public CommittedFileMenuModel {
public:
    explicit StashEntryFiles(std::optional<std::filesystem::path> folder) : folder_(std::move(folder)) {}
    std::optional<std::filesystem::path> repoURL() const override { return folder_; }
    bool isStashCommit() const override { return true; }
    // This and the two tracking methods do nothing, so choosing an item of the photographed menu
    // applies no stash file and records no event.
    QCoro::Task<void> applyStashFile(std::string) override { co_return; }
    void trackFinderReveal(std::int64_t) override {}
    void trackExternalEditorOpened(std::int64_t) override {}

private:
    std::optional<std::filesystem::path> folder_;
};

// The menu a drop of `source` on the chip of `target` opens.
QWidget* dropMenuScene(ScreenshotContext& context, BranchDropOperation::Kind kind, std::string source,
                       std::string target, bool offersMerge) {
    BranchDropOperation operation;
    operation.kind = kind;
    // One string fills both the revision and the shown name. The right-hand assignment runs first
    // and takes the moved string, and the revision is then copied from it; the target below works
    // alike.
    operation.sourceRevision = operation.source = std::move(source);
    operation.targetRevision = operation.target = std::move(target);
    operation.offersMerge = offersMerge;
    return menuScene(context, BranchDropMenu{operation, nullptr}.items());
}

// Diff tables: the fixture's change (src/app.c, its staged and unstaged
// changes together, where it has one), with the line button over the first
// added line.
std::vector<HunkRenderModel> fixtureDiff(const ScreenshotContext& context, const SceneChange& change) {
    // git's text is parsed into hunks and those into render models. For a working-tree change the
    // patch is taken against HEAD, which is what joins staged and unstaged lines in one table.
    return DiffRenderer::buildRenderModels(kelvane::GitDiffParser().parse(change.patch(context.requireFixture())));
}

QWidget* diffTableScene(ScreenshotContext& context, bool split) {
    const SceneChange change = SceneChange::of(context.requireFixture());
    std::vector<HunkRenderModel> models = fixtureDiff(context, change);
    // A patch without hunks leaves nothing to draw, and the scene gives up before it creates a
    // window.
    if (models.empty()) return nullptr;
    auto* scene = new QWidget(&context.window, Qt::Window);
    scene->setAttribute(Qt::WA_DeleteOnClose);
    scene->resize(split ? 1100 : 760, 440);
    auto* row = new QHBoxLayout(scene);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* group = new ScrollSyncGroup(scene);
    std::vector<SectionedDiffTableView*> tables;
    const auto add = [&](SectionedDiffTablePane pane, bool scroller) {
        // Only the two panes of a split share the scroll group; the unified table gets null. The
        // group belongs to the scene and goes with it.
        auto* table = new SectionedDiffTableView(pane, split ? group : nullptr, scroller, nullptr, scene);
        row->addWidget(table, 1);
        tables.push_back(table);
    };
    if (split) {
        // The order matters twice: it places the panes from left to right, and it makes the right
        // one tables.back(), the pane whose added lines are looked through below.
        add(SectionedDiffTablePane::splitLeft, false);
        add(SectionedDiffTablePane::splitRight, true);
    } else {
        add(SectionedDiffTablePane::unified, true);
    }
    scene->show();
    // The window is shown and laid out before the tables get their content, so update() works on
    // tables that have their size. The result is ignored: after settleBound the scene goes on even
    // if something still paints.
    SceneWait::settle(*scene);
    for (SectionedDiffTableView* table : tables) {
        SectionedDiffTableView::Inputs inputs;
        // Copied and not moved, because the second pane of a split needs the same models.
        inputs.hunkModels = models;
        inputs.selectedFile =
            change.commit ? GitFile::committed(kelvane::CommittedFile(change.path, kelvane::GitChangeType::modified()))
                          : GitFile::unstaged(kelvane::WorkingTreeFile(change.path, std::nullopt,
                                                                       kelvane::GitChangeType::modified()));
        // The action does nothing, so a click on the line button stages or discards nothing.
        inputs.lineAction = [](const DiffLineModel&, const kelvane::DiffHunk&) {};
        table->update(std::move(inputs));
    }
    SectionedDiffTableView& last = *tables.back();
    const SectionedDiffTableModel& model = last.coordinator().model();
    for (int index = 0; index < model.rowCount(); ++index) {
        const DiffLineModel* line = model.lineModel(index);
        // Some rows have no line model and are passed over. The loop stops at the first added
        // line; if there is none, the table is returned without a hovered row.
        if (!line || line->prefix != "+") continue;
        // The middle of the row in viewport coordinates: a row at 60 with a height of 20 gives 70.
        const int y = last.table().rowViewportPosition(index) + model.rowHeight(index) / 2;
        // The move is handed straight to the coordinator, so the picture does not depend on where
        // the real pointer is.
        last.coordinator().handleMouseMoved(QPointF(4, y));
        break;
    }
    return scene;
}

// The diff view over a session of its own.
QWidget* diffViewScene(ScreenshotContext& context, DiffViewScene::Mode mode) {
    // Owned by the window, so it goes while the application can still end
    // the scene's session.
    auto* scene = new DiffViewScene(context.requireFixture(), mode, &context.window);
    // The scene has a parent, and without this flag it would be drawn inside the main window
    // instead of as a window of its own.
    scene->setWindowFlag(Qt::Window);
    scene->setAttribute(Qt::WA_DeleteOnClose);
    return scene;
}

// The working-tree lists without a repository: rows, counts and bulk buttons.
GitFile sceneFile(const std::string& path, kelvane::GitChangeType change, bool staged) {
    // WorkingTreeFile takes the staged change first and the unstaged one second. The change goes
    // into one place and the other stays empty, and the GitFile made below must be of the same
    // side.
    kelvane::WorkingTreeFile file = staged ? kelvane::WorkingTreeFile(path, change, std::nullopt)
                                           : kelvane::WorkingTreeFile(path, std::nullopt, change);
    return staged ? GitFile::staged(std::move(file)) : GitFile::unstaged(std::move(file));
}

class SceneOpener final : public FileOpening {
public:
    // Opening and revealing do nothing, so a menu item or a row of a scene starts no other
    // program.
    void open(const QStringList&) override {}
    void reveal(const QStringList&) override {}
};

QWidget* fileListsScene(ScreenshotContext& context) {
    // Static because the panels are given it by reference and stay on view after this function has
    // returned.
    static SceneOpener opener;
    using Change = kelvane::GitChangeType;
    auto* scene = new QWidget(&context.window, Qt::Window);
    scene->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(scene);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* unstaged = new FileListPanel(nullptr, opener, scene);
    // The unstaged list starts from the staged list's configuration and replaces the panel, title,
    // hover icon, hover colour and bulk action. Whatever is not set here stays as the staged list
    // has it, so a change there can show in this list too.
    auto configuration = StagedFilesListView::configuration(false, 3);
    configuration.panel = FilesPanel::unstaged;
    configuration.title = QStringLiteral("workingTree.unstagedFiles");
    configuration.hoverIcon = QStringLiteral("tray.and.arrow.down.fill");
    configuration.hoverColor = QColor(52, 199, 89);
    configuration.bulkAction = {QStringLiteral("workingTree.stageSelected"), QStringLiteral("workingTree.stageAll"),
                                QStringLiteral("tray.and.arrow.down.fill"), QColor(52, 199, 89), Qt::Key_S, true};
    unstaged->setConfiguration(configuration);
    // The four rows cover a modified, a deleted and an untracked file, and the staged list below
    // adds an added one, so the picture shows each of these kinds.
    unstaged->setFiles({sceneFile("src/app/main.c", Change::modified(), false),
                        sceneFile("README.md", Change::modified(), false),
                        sceneFile("docs/old-guide.md", Change::deleted(), false),
                        sceneFile("notes/todo.txt", Change::untracked(), false)});
    // A row's key is its path followed by "::unstaged". The keys must match files set just above,
    // so renaming one of those means changing it here as well.
    unstaged->setSelectedRows({"src/app/main.c::unstaged", "README.md::unstaged"});
    auto* staged = new FileListPanel(nullptr, opener, scene);
    staged->setConfiguration(StagedFilesListView::configuration(false, 2));
    staged->setFiles({sceneFile("src/app/window.c", Change::added(), true),
                      sceneFile("include/app.h", Change::modified(), true)});
    layout->addWidget(unstaged);
    layout->addWidget(staged);
    scene->resize(420, 360);
    return scene;
}

QWidget* workingTreeScene(ScreenshotContext& context, WorkingTreeScene::Variant variant) {
    // Created without a parent, so closing the scene is what frees it.
    auto* scene = new WorkingTreeScene(context.requireFixture(), variant);
    scene->setAttribute(Qt::WA_DeleteOnClose);
    return scene;
}

}  // namespace

// A new screen adds one line here: its file name and how to bring it on view.
const std::vector<ScreenshotScene>& screenshotCatalog() {
    using Pending = PendingConfirmationAction;
    // Filled at the first call and kept for the rest of the run, so the returned reference stays
    // valid. The optional third member of an entry takes the widget away again; entries whose
    // widget needs no such step leave it out.
    static const std::vector<ScreenshotScene> scenes{
        {QStringLiteral("main-window"), [](ScreenshotContext& context) -> QWidget* { return &context.window; }},
        // The main window's screens: the start screen, then the repository given.
        {QStringLiteral("welcome"), [](ScreenshotContext& context) -> QWidget* { return welcomeScene(context); }},
        {QStringLiteral("repository"),
         [](ScreenshotContext& context) -> QWidget* { return repositoryScene(context); }},
        {QStringLiteral("repository-diff"),
         [](ScreenshotContext& context) -> QWidget* { return repositoryDiffScene(context); }},
        // The questions the repository screen asks, raised as the session raises them.
        {QStringLiteral("confirm-force-push"),
         [](ScreenshotContext& context) {
             return questionScene(context, [](RepositoryUIState& state) { state.setShowForcePush(true); });
         },
         cancelQuestion},
        {QStringLiteral("confirm-abort-merge"),
         [](ScreenshotContext& context) {
             return questionScene(context, [](RepositoryUIState& state) { state.setShowForceAbortMerge(true); });
         },
         cancelQuestion},
        {QStringLiteral("confirm-abort-resolved"),
         [](ScreenshotContext& context) {
             return questionScene(context, [](RepositoryUIState& state) {
                 // Unlike the two questions before it, this one carries data: the paths of the
                 // files it is about.
                 state.setAbortQuestion(std::vector<std::string>{"src/app.c", "README.md"});
             });
         },
         cancelQuestion},
        {QStringLiteral("confirm-carry-changes"),
         [](ScreenshotContext& context) {
             return questionScene(context, [](RepositoryUIState& state) {
                 // The request names what was being attempted, here a checkout of feature/login,
                 // so the question can be shown without starting a checkout.
                 state.setCarryRequest(CarryRequest{CarryRequest::Kind::checkout, "feature/login", {}, std::nullopt});
             });
         },
         cancelQuestion},
        {QStringLiteral("sign-in-request"), signInRequestScene,
         [](ScreenshotContext& context) { context.window.coordinator().env().errorPresenter().setIsShowing(false); }},
        // The commit history of the fixture repository, with its popover open.
        {QStringLiteral("commit-history"),
         [](ScreenshotContext& context) -> QWidget* {
             // This scene reads the repository by its path and does not go through the main
             // window, so the path is checked here.
             if (!context.repositoryPath) throw std::runtime_error("no repository to show");
             auto* scene = new CommitHistoryScene(*context.repositoryPath);
             scene->setAttribute(Qt::WA_DeleteOnClose);
             scene->show();
             // The popover is opened only once the history window is shown and has stopped
             // painting, so it opens over a finished layout.
             SceneWait::settle(*scene);
             scene->openPopover();
             return scene;
         }},
        {QStringLiteral("menu-branch"),
         [](ScreenshotContext& context) -> QWidget* {
             // The ref and the context below name the same commit, "4f2a9c1"; change both together
             // or the menu is built from two that disagree.
             const kelvane::GitRef ref("origin/feature/login", "4f2a9c1", kelvane::RefType::remoteBranch);
             return menuScene(context,
                              CommitContextMenu{CommitContext{CommitContext::OtherBranchHead{ref, "4f2a9c1"}}, nullptr,
                                                sceneStore()}
                                  .items());
         }},
        {QStringLiteral("menu-current-branch"),
         [](ScreenshotContext& context) -> QWidget* {
             return menuScene(context, CommitContextMenu{CommitContext{CommitContext::CurrentBranchHead{"main", "4f2a9c1"}},
                                                         nullptr, sceneStore()}
                                           .items());
         }},
        {QStringLiteral("menu-tag"),
         [](ScreenshotContext& context) -> QWidget* {
             const kelvane::GitRef tag("v1.2.0", "4f2a9c1", kelvane::RefType::tag);
             return menuScene(context, TagContextMenu{tag, "main", nullptr, sceneStore()}.items());
         }},
        {QStringLiteral("menu-stash"),
         [](ScreenshotContext& context) -> QWidget* {
             return menuScene(context,
                              CommitContextMenu{CommitContext{CommitContext::Stash{}}, nullptr, sceneStore()}.items());
         }},
        {QStringLiteral("menu-stash-file"),
         [](ScreenshotContext& context) -> QWidget* {
             static SceneOpener opener;
             // The menu is given the addresses of both statics, and its actions remain after this
             // function returns. Being static, `stash` is built once: the repository path at the
             // first call holds for the whole run.
             static StashEntryFiles stash(context.repositoryPath ? std::optional<std::filesystem::path>(
                                                                       context.repositoryPath->toStdString())
                                                                 : std::nullopt);
             const GitFile file = GitFile::committed(kelvane::CommittedFile("README.md", kelvane::GitChangeType::modified()));
             return menuScene(context, CommittedFileContextMenu{file, &stash, &opener}.items());
         }},
        // What a drop on a branch chip offers: a branch on a branch, on a
        // remote branch (rebase only), and a tag on a branch.
        {QStringLiteral("menu-drop-branch"),
         [](ScreenshotContext& context) {
             return dropMenuScene(context, BranchDropOperation::Kind::branch, "feature/login", "main", true);
         }},
        {QStringLiteral("menu-drop-remote-branch"),
         [](ScreenshotContext& context) {
             // The false leaves merging out of the operation, the one difference from the entry
             // above apart from the target.
             return dropMenuScene(context, BranchDropOperation::Kind::branch, "feature/login", "origin/main", false);
         }},
        {QStringLiteral("menu-drop-tag"),
         [](ScreenshotContext& context) {
             return dropMenuScene(context, BranchDropOperation::Kind::tag, "v1.0", "feature/login", true);
         }},
        {QStringLiteral("confirm-delete-remote-branch"),
         [](ScreenshotContext& context) -> QWidget* {
             return confirmationScene(context, Pending::DeleteRemoteBranch{"origin/feature/login"});
         }},
        {QStringLiteral("confirm-checkout-and-reset"),
         [](ScreenshotContext& context) -> QWidget* {
             return confirmationScene(context, Pending::CheckoutAndResetToRemote{"feature/login", "origin/feature/login"});
         }},
        {QStringLiteral("confirm-pull-rejected"),
         [](ScreenshotContext& context) -> QWidget* {
             // The box comes from the controller, so its wording is the application's own; only
             // its modality is changed for the run.
             QMessageBox* box = ConfirmationDialogsController::makePullRejectedBox(&context.window);
             box->setWindowModality(Qt::NonModal);
             return box;
         }},
        {QStringLiteral("create-ref-tag"),
         [](ScreenshotContext& context) -> QWidget* {
             // The two empty arguments leave the form without handlers, so submitting or leaving
             // it creates no tag. The form is a child of the main window but is freed when it
             // closes.
             auto* form = new CreateRefView(
                 CreateRefView::configuration(Pending::CreateTag{"4f2a9c1"}, std::string("main")), {}, {},
                 &context.window);
             form->setAttribute(Qt::WA_DeleteOnClose);
             return form;
         }},
        {QStringLiteral("create-ref-branch"),
         [](ScreenshotContext& context) -> QWidget* {
             // A branch is asked for without a commit, where the tag form above names one; both
             // forms are given "main".
             auto* form = new CreateRefView(
                 CreateRefView::configuration(Pending::CreateBranch{std::nullopt}, std::string("main")), {}, {},
                 &context.window);
             form->setAttribute(Qt::WA_DeleteOnClose);
             return form;
         }},
        // Toolbar, forms and sheets of the repository screen.
        {QStringLiteral("toolbar"),
         [](ScreenshotContext& context) -> QWidget* { return toolbarScene(context, sampleToolbarState(), sceneStore()); }},
        {QStringLiteral("toolbar-pushing"),
         [](ScreenshotContext& context) -> QWidget* {
             // The sample state is changed as a copy, so the other toolbar scenes keep the
             // diverged status.
             ToolbarState state = sampleToolbarState();
             state.syncStatus = BranchSyncStatus::ahead;
             state.isPushing = true;
             return toolbarScene(context, state, sceneStore());
         }},
        {QStringLiteral("toolbar-detached"),
         [](ScreenshotContext& context) -> QWidget* {
             // Starting from a default state leaves the branch name unset, which is what makes
             // this a detached toolbar; the fetch is shown running at the same time.
             ToolbarState state;
             state.hasOrigin = true;
             state.isFetching = true;
             return toolbarScene(context, state, sceneStore());
         }},
        {QStringLiteral("toolbar-create-popover"),
         [](ScreenshotContext& context) -> QWidget* {
             // A store of its own keeps the request pended below out of sceneStore(), which the
             // other toolbars share and would otherwise find pending too.
             static PendingConfirmationStore store;
             ToolbarView* toolbar = toolbarScene(context, sampleToolbarState(), store);
             // The toolbar must exist before the request is pended, since it answers the store by
             // opening the form. The form is read right after, with no events run between, and is
             // returned in place of the toolbar.
             store.pend(Pending::CreateTag{"4f2a9c1"});
             return toolbar->createButton()->form();
         }},
        {QStringLiteral("publish-sheet"),
         [](ScreenshotContext& context) -> QWidget* {
             auto* form = new CreateRemoteRepoView(QStringLiteral("nemora"), idlePublish);
             // The form is created without an owner and gets one here. The window flag has to be
             // passed along, because setParent() without it would turn the form into a child drawn
             // inside the main window.
             form->setParent(&context.window, Qt::Window);
             return form;
         }},
        {QStringLiteral("clone-sheet"),
         [](ScreenshotContext& context) -> QWidget* {
             // The empty first argument leaves the dialog without a function to clone with; the
             // next entry passes one.
             auto* dialog = new CloneDialog({}, nullptr, &context.window);
             dialog->setWindowModality(Qt::NonModal);
             return dialog;
         }},
        {QStringLiteral("clone-sheet-cloning"),
         [](ScreenshotContext& context) -> QWidget* {
             // Ends after main returns, once the window and the form are gone.
             static QObject processLifetime;
             auto* dialog = new CloneDialog(
                 [](QString, QString, CloneView::ProgressHandler onProgress) {
                     return runningClone(processLifetime, onProgress);
                 },
                 nullptr, &context.window);
             dialog->setWindowModality(Qt::NonModal);
             dialog->form()->urlField()->setText(QStringLiteral("https://github.com/vantrel/nemora.git"));
             dialog->form()->setDestination(QStringLiteral("/home/user/Projects"));
             // The address and the folder are filled in first, since the clone starts from what
             // the form holds. The function given above then reports its one line and stays
             // suspended, so the dialog keeps showing a clone in progress and nothing is fetched.
             dialog->form()->startClone();
             return dialog;
         }},
        {QStringLiteral("rebase-summary"),
         [](ScreenshotContext& context) -> QWidget* {
             using Change = kelvane::RangeDiffEntry::Change;
             // A diff of two patches. After four spaces of indent, the first mark tells how the
             // patch changed and the second is the patch's own mark. So "- b" and "+ B" replace a
             // context line of the patch, while " -c" and " +C" are a removal and an addition
             // found in both.
             const std::string patch =
                 "    ## a.txt ##\n    @@ a.txt: struct Options\n      a\n    - b\n    + B\n     -c\n     +C\n    +\n      d";
             RebaseSummary summary{QUuid::createUuid(),
                                   {sampleEntry(Change::unchanged, "1a2b3c4", "9f8e7d6", "Add the login form"),
                                    sampleEntry(Change::modified, "2b3c4d5", "8e7d6c5", "Validate the e-mail field", patch),
                                    sampleEntry(Change::removed, "3c4d5e6", std::nullopt, "Fix a typo in the README"),
                                    sampleEntry(Change::added, std::nullopt, "7d6c5b4", "Split the options struct")}};
             auto* view = new RebaseSummaryView(summary, &context.window);
             view->setWindowModality(Qt::NonModal);
             // Item 1 is the modified entry, counted from 0, and expanding it brings its patch on
             // view. Moving the entries means changing this index.
             view->entries()->topLevelItem(1)->setExpanded(true);
             return view;
         }},
        // As the Help menu opens it, at the size it opens at.
        {QStringLiteral("keyboard-shortcuts"),
         [](ScreenshotContext& context) -> QWidget* {
             // The action is found by its object name, so renaming it in the main window ends this
             // scene with the exception below.
             auto* open = context.window.findChild<QAction*>(QStringLiteral("keyboardShortcutsAction"));
             if (!open) throw std::runtime_error("the main window has no Keyboard Shortcuts item");
             open->trigger();
             return shownDialog<KeyboardShortcutsView>(context, QStringLiteral("opening the shortcut reference"));
         },
         [](ScreenshotContext& context) {
             // The view was opened by the window's own action and belongs to its tree, so it is
             // looked up again here; if none is found, nothing happens.
             for (KeyboardShortcutsView* view : context.window.findChildren<KeyboardShortcutsView*>()) view->close();
         }},
        // Diff tables
        {QStringLiteral("diff-table-unified"),
         [](ScreenshotContext& context) -> QWidget* { return diffTableScene(context, false); }},
        {QStringLiteral("diff-table-split"),
         [](ScreenshotContext& context) -> QWidget* { return diffTableScene(context, true); }},
        // The diff view: the fixture's src/app.c unified and split, and a committed picture.
        {QStringLiteral("diff-view-unified"),
         [](ScreenshotContext& context) -> QWidget* { return diffViewScene(context, DiffViewScene::Mode::unified); }},
        {QStringLiteral("diff-view-split"),
         [](ScreenshotContext& context) -> QWidget* { return diffViewScene(context, DiffViewScene::Mode::split); }},
        {QStringLiteral("diff-view-image"),
         [](ScreenshotContext& context) -> QWidget* { return diffViewScene(context, DiffViewScene::Mode::image); }},
        {QStringLiteral("diff-view-line-staged"),
         [](ScreenshotContext& context) -> QWidget* {
             return diffViewScene(context, DiffViewScene::Mode::lineStaged);
         }},
        // Conflict editor
        {QStringLiteral("conflict-editor"),
         [](ScreenshotContext& context) -> QWidget* {
             auto* scene = new ConflictEditorScene(context.requireFixture());
             scene->setAttribute(Qt::WA_DeleteOnClose);
             return scene;
         }},
        {QStringLiteral("conflict-modify-delete"),
         [](ScreenshotContext& context) -> QWidget* {
             // The conflict is put in the unstaged place of the file, with nothing staged.
             const auto file = GitFile::unstaged(
                 kelvane::WorkingTreeFile("src/login.c", std::nullopt, kelvane::GitChangeType::conflicted()));
             // deletedByThem is the case where our side changed the file and the other side
             // deleted it. The four handlers are empty, so no button resolves anything.
             auto* dialog = new DeleteConflictDialog(file, ConflictKind::deletedByThem, {[] {}, [] {}, [] {}, [] {}},
                                                     &context.window);
             dialog->setWindowModality(Qt::NonModal);
             return dialog;
         }},
        // The repository sidebar.
        {QStringLiteral("sidebar"), [](ScreenshotContext& context) -> QWidget* { return makeSidebarScene(context); }},
        // The commit detail pane.
        {QStringLiteral("commit-detail"),
         [](ScreenshotContext& context) -> QWidget* { return makeCommitDetailScene(context); }},
        {QStringLiteral("file-lists"), fileListsScene},
        {QStringLiteral("menu-file-unstaged"),
         [](ScreenshotContext& context) -> QWidget* {
             return menuScene(context, FileContextMenu{GitFile::unstaged(kelvane::WorkingTreeFile(
                                                           "src/app/main.c", std::nullopt,
                                                           kelvane::GitChangeType::modified()))}
                                           .items());
         }},
        {QStringLiteral("menu-file-multi"),
         [](ScreenshotContext& context) -> QWidget* {
             std::vector<GitFile> rows;
             for (const char* path : {"a.txt", "b.txt", "c.txt"}) {
                 // All three files are staged and modified, so the menu is built for a selection
                 // of one kind.
                 rows.push_back(GitFile::staged(
                     kelvane::WorkingTreeFile(path, kelvane::GitChangeType::modified(), std::nullopt)));
             }
             return menuScene(context, MultiSelectionContextMenu{rows, nullptr}.items());
         }},
        // The working-tree screen: as the fixture is, stopped in a merge, writing a message.
        {QStringLiteral("working-tree"),
         [](ScreenshotContext& context) -> QWidget* {
             return workingTreeScene(context, WorkingTreeScene::Variant::normal);
         }},
        {QStringLiteral("working-tree-conflicts"),
         [](ScreenshotContext& context) -> QWidget* {
             return workingTreeScene(context, WorkingTreeScene::Variant::conflicts);
         }},
        {QStringLiteral("working-tree-generating"),
         [](ScreenshotContext& context) -> QWidget* {
             return workingTreeScene(context, WorkingTreeScene::Variant::generating);
         }},
        {QStringLiteral("commit-verbosity"),
         [](ScreenshotContext& context) -> QWidget* {
             auto* scene = qobject_cast<WorkingTreeScene*>(workingTreeScene(context, WorkingTreeScene::Variant::verbosity));
             // The picture is of the popover, which the composer inside the scene provides. The
             // scene itself must therefore stay alive while the popover is on view.
             return scene->view().composer()->verbosityPopover();
         },
         [](ScreenshotContext&) {
             // This step is given only the context and not the widget the scene returned, so the
             // popover is found by its type among the application's top-level widgets.
             for (QWidget* popup : QApplication::topLevelWidgets()) {
                 if (qobject_cast<CommitVerbosityPopover*>(popup)) popup->hide();
             }
         }},
        // Settings window, first-run welcome and start screen.
        {QStringLiteral("settings-general"),
         [](ScreenshotContext& context) { return makeSettingsScene(context, SettingsTab::general); }},
        {QStringLiteral("settings-accounts"),
         [](ScreenshotContext& context) { return makeSettingsScene(context, SettingsTab::accounts); }},
        {QStringLiteral("settings-appearance"),
         [](ScreenshotContext& context) { return makeSettingsScene(context, SettingsTab::appearance); }},
        {QStringLiteral("settings-updates"),
         [](ScreenshotContext& context) { return makeSettingsScene(context, SettingsTab::updates); }},
        {QStringLiteral("first-run-welcome"), makeWelcomeScene},
        {QStringLiteral("first-run-sign-in"), makeSignInScene},
        {QStringLiteral("repository-picker"), makeRepositoryPickerScene},
        // Last: the About window is the application's own, outside the main window.
        // Conflict suggestions and batch resolution.
        {QStringLiteral("conflict-suggestions"), makeSuggestionsSheetScene},
        {QStringLiteral("conflict-batch-progress"), makeBatchProgressScene},
        {QStringLiteral("conflict-batch-running"), makeRunningBatchProgressScene},
        {QStringLiteral("conflict-batch-progress-files"), makeRepositoryBatchProgressScene},
        {QStringLiteral("about"),
         [](ScreenshotContext&) -> QWidget* {
             // Shown before window() is asked for, so there is a window to return. It belongs to
             // the shared presenter, and no scene owns or frees it.
             AboutWindowPresenter::shared().show();
             return AboutWindowPresenter::shared().window();
         }},
    };
    return scenes;
}

}  // namespace nemora
