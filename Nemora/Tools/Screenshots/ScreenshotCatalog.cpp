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

#include <QHBoxLayout>
#include <QProcess>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>

#include <stdexcept>

namespace nemora {

namespace {

constexpr int repositoryOpenBoundMs = 60000;

// The menus photographed without a repository: every item on view, none acting.
PendingConfirmationStore& sceneStore() {
    static PendingConfirmationStore store;
    return store;
}

QWidget* menuScene(ScreenshotContext& context, const std::vector<MenuItem>& items) {
    QMenu* menu = MenuBuilder::build(items, &context.window);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->adjustSize();
    return menu;
}

QWidget* confirmationScene(ScreenshotContext& context, const PendingConfirmationAction& action) {
    const auto content = action.confirmation();
    auto* dialog = new ConfirmationDialog(QStringLiteral("global.confirmDialog.areYouSure"), std::nullopt,
                                          QStringLiteral("global.yes"), [] {}, [] {}, &context.window);
    ConfirmationDialogsController::apply(*dialog, *content);
    dialog->setWindowModality(Qt::NonModal);
    return dialog;
}

// The toolbar without a session, showing `state`, in a window of its own.
ToolbarView* toolbarScene(ScreenshotContext& context, const ToolbarState& state, PendingConfirmationStore& store) {
    auto* host = new QMainWindow(&context.window, Qt::Window);
    auto* toolbar = new ToolbarView(nullptr, store, [] {}, host);
    host->addToolBar(toolbar);
    host->setCentralWidget(new QWidget(host));
    host->resize(900, 120);
    toolbar->applyState(state);
    host->show();
    return toolbar;
}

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
    bool await_ready() const noexcept { return !object; }
    void await_suspend(std::coroutine_handle<> waiter) const {
        QObject::connect(object.data(), &QObject::destroyed, [waiter] { waiter.resume(); });
    }
    void await_resume() const noexcept {}
};

// A clone that reports one line and runs until `until` goes.
QCoro::Task<void> runningClone(QObject& until, CloneView::ProgressHandler onProgress) {
    const UntilDestroyed gone{&until};
    onProgress(kelvane::CloneProgress{"Receiving objects", 45, 1234, 2741});
    co_await gone;
}

QCoro::Task<bool> idlePublish(QString, bool) { co_return false; }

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
    if (coordinator.route() != AppCoordinator::Route::welcome) coordinator.closeRepo(AnalyticsWorkspaceCloseReason::user);
    return &context.window;
}

QWidget* repositoryScene(ScreenshotContext& context) {
    if (!context.repositoryPath) return nullptr;
    AppCoordinator& coordinator = context.window.coordinator();
    coordinator.addOrSelectWorkspace({{QUrl::fromLocalFile(*context.repositoryPath)}, nullptr}, AnalyticsSource::command);
    QDeadlineTimer deadline(repositoryOpenBoundMs);
    while (!(coordinator.route() == AppCoordinator::Route::repository && coordinator.currentViewModels())) {
        if (deadline.hasExpired()) throw std::runtime_error("the repository did not open");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return &context.window;
}

// The repository window with the fixture's src/app.c selected in the
// working tree: its diff laid over the history.
QWidget* repositoryDiffScene(ScreenshotContext& context) {
    if (!repositoryScene(context)) return nullptr;
    RepositoryViewModels& viewModels = *context.window.coordinator().currentViewModels();
    RepositorySession& session = viewModels.session();
    const auto& unstaged = session.context().workingTreeManager().unstaged();
    const auto file = std::find_if(unstaged.begin(), unstaged.end(),
                                   [](const GitFile& candidate) { return candidate.path() == "src/app.c"; });
    if (file == unstaged.end()) throw std::runtime_error("src/app.c has no unstaged change");
    session.selection().setSelectedFile(*file);
    QDeadlineTimer deadline(repositoryOpenBoundMs);
    while (viewModels.diff().hunkModels().empty()) {
        if (deadline.hasExpired()) throw std::runtime_error("the diff did not load");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return &context.window;
}

// Diff tables: the fixture's src/app.c, its staged and unstaged changes
// together, with the line button over the first added line.
std::vector<HunkRenderModel> fixtureDiff(const ScreenshotContext& context) {
    if (!context.repositoryPath) return {};
    QProcess git;
    git.start(QStringLiteral("git"), {QStringLiteral("-C"), *context.repositoryPath, QStringLiteral("diff"),
                                      QStringLiteral("--no-color"), QStringLiteral("HEAD"), QStringLiteral("--"),
                                      QStringLiteral("src/app.c")});
    if (!git.waitForFinished(10000) || git.exitCode() != 0) return {};
    return DiffRenderer::buildRenderModels(kelvane::GitDiffParser().parse(git.readAllStandardOutput().toStdString()));
}

QWidget* diffTableScene(ScreenshotContext& context, bool split) {
    std::vector<HunkRenderModel> models = fixtureDiff(context);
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
        auto* table = new SectionedDiffTableView(pane, split ? group : nullptr, scroller, nullptr, scene);
        row->addWidget(table, 1);
        tables.push_back(table);
    };
    if (split) {
        add(SectionedDiffTablePane::splitLeft, false);
        add(SectionedDiffTablePane::splitRight, true);
    } else {
        add(SectionedDiffTablePane::unified, true);
    }
    scene->show();
    QCoreApplication::processEvents();
    for (SectionedDiffTableView* table : tables) {
        SectionedDiffTableView::Inputs inputs;
        inputs.hunkModels = models;
        inputs.selectedFile = GitFile::unstaged(
            kelvane::WorkingTreeFile("src/app.c", std::nullopt, kelvane::GitChangeType::modified()));
        inputs.lineAction = [](const DiffLineModel&, const kelvane::DiffHunk&) {};
        table->update(std::move(inputs));
    }
    SectionedDiffTableView& last = *tables.back();
    const SectionedDiffTableModel& model = last.coordinator().model();
    for (int index = 0; index < model.rowCount(); ++index) {
        const DiffLineModel* line = model.lineModel(index);
        if (!line || line->prefix != "+") continue;
        const int y = last.table().rowViewportPosition(index) + model.rowHeight(index) / 2;
        last.coordinator().handleMouseMoved(QPointF(4, y));
        break;
    }
    return scene;
}

// The diff view over a session of its own.
QWidget* diffViewScene(ScreenshotContext& context, DiffViewScene::Mode mode) {
    if (!context.repositoryPath) throw std::runtime_error("no repository to show");
    // Owned by the window, so it goes while the application can still end
    // the scene's session.
    auto* scene = new DiffViewScene(*context.repositoryPath, mode, &context.window);
    scene->setWindowFlag(Qt::Window);
    scene->setAttribute(Qt::WA_DeleteOnClose);
    return scene;
}

// The working-tree lists without a repository: rows, counts and bulk buttons.
GitFile sceneFile(const std::string& path, kelvane::GitChangeType change, bool staged) {
    kelvane::WorkingTreeFile file = staged ? kelvane::WorkingTreeFile(path, change, std::nullopt)
                                           : kelvane::WorkingTreeFile(path, std::nullopt, change);
    return staged ? GitFile::staged(std::move(file)) : GitFile::unstaged(std::move(file));
}

class SceneOpener final : public FileOpening {
public:
    void open(const QStringList&) override {}
    void reveal(const QStringList&) override {}
};

QWidget* fileListsScene(ScreenshotContext& context) {
    static SceneOpener opener;
    using Change = kelvane::GitChangeType;
    auto* scene = new QWidget(&context.window, Qt::Window);
    scene->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(scene);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* unstaged = new FileListPanel(nullptr, opener, scene);
    auto configuration = StagedFilesListView::configuration(false, 3);
    configuration.panel = FilesPanel::unstaged;
    configuration.title = QStringLiteral("workingTree.unstagedFiles");
    configuration.hoverIcon = QStringLiteral("tray.and.arrow.down.fill");
    configuration.hoverColor = QColor(52, 199, 89);
    configuration.bulkAction = {QStringLiteral("workingTree.stageSelected"), QStringLiteral("workingTree.stageAll"),
                                QStringLiteral("tray.and.arrow.down.fill"), QColor(52, 199, 89), Qt::Key_S, true};
    unstaged->setConfiguration(configuration);
    unstaged->setFiles({sceneFile("src/app/main.c", Change::modified(), false),
                        sceneFile("README.md", Change::modified(), false),
                        sceneFile("docs/old-guide.md", Change::deleted(), false),
                        sceneFile("notes/todo.txt", Change::untracked(), false)});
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
    if (!context.repositoryPath) throw std::runtime_error("no repository to show");
    auto* scene = new WorkingTreeScene(*context.repositoryPath, variant);
    scene->setAttribute(Qt::WA_DeleteOnClose);
    return scene;
}

}  // namespace

// A new screen adds one line here: its file name and how to bring it on view.
const std::vector<ScreenshotScene>& screenshotCatalog() {
    using Pending = PendingConfirmationAction;
    static const std::vector<ScreenshotScene> scenes{
        {QStringLiteral("main-window"), [](ScreenshotContext& context) -> QWidget* { return &context.window; }},
        // The main window's screens: the start screen, then the repository given.
        {QStringLiteral("welcome"), [](ScreenshotContext& context) -> QWidget* { return welcomeScene(context); }},
        {QStringLiteral("repository"),
         [](ScreenshotContext& context) -> QWidget* { return repositoryScene(context); }},
        {QStringLiteral("repository-diff"),
         [](ScreenshotContext& context) -> QWidget* { return repositoryDiffScene(context); }},
        // The commit history of the fixture repository, with its popover open.
        {QStringLiteral("commit-history"),
         [](ScreenshotContext& context) -> QWidget* {
             if (!context.repositoryPath) throw std::runtime_error("no repository to show");
             auto* scene = new CommitHistoryScene(*context.repositoryPath);
             scene->setAttribute(Qt::WA_DeleteOnClose);
             return scene;
         }},
        {QStringLiteral("menu-branch"),
         [](ScreenshotContext& context) -> QWidget* {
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
             QMessageBox* box = ConfirmationDialogsController::makePullRejectedBox(&context.window);
             box->setWindowModality(Qt::NonModal);
             return box;
         }},
        {QStringLiteral("create-ref-tag"),
         [](ScreenshotContext& context) -> QWidget* {
             auto* form = new CreateRefView(
                 CreateRefView::configuration(Pending::CreateTag{"4f2a9c1"}, std::string("main")), {}, {},
                 &context.window);
             form->setAttribute(Qt::WA_DeleteOnClose);
             return form;
         }},
        {QStringLiteral("create-ref-branch"),
         [](ScreenshotContext& context) -> QWidget* {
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
             ToolbarState state = sampleToolbarState();
             state.syncStatus = BranchSyncStatus::ahead;
             state.isPushing = true;
             return toolbarScene(context, state, sceneStore());
         }},
        {QStringLiteral("toolbar-detached"),
         [](ScreenshotContext& context) -> QWidget* {
             ToolbarState state;
             state.hasOrigin = true;
             state.isFetching = true;
             return toolbarScene(context, state, sceneStore());
         }},
        {QStringLiteral("toolbar-create-popover"),
         [](ScreenshotContext& context) -> QWidget* {
             static PendingConfirmationStore store;
             ToolbarView* toolbar = toolbarScene(context, sampleToolbarState(), store);
             store.pend(Pending::CreateTag{"4f2a9c1"});
             return toolbar->createButton()->form();
         }},
        {QStringLiteral("publish-sheet"),
         [](ScreenshotContext& context) -> QWidget* {
             auto* form = new CreateRemoteRepoView(QStringLiteral("nemora"), idlePublish);
             form->setParent(&context.window, Qt::Window);
             return form;
         }},
        {QStringLiteral("clone-sheet"),
         [](ScreenshotContext& context) -> QWidget* {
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
             dialog->form()->startClone();
             return dialog;
         }},
        {QStringLiteral("rebase-summary"),
         [](ScreenshotContext& context) -> QWidget* {
             using Change = kelvane::RangeDiffEntry::Change;
             const std::string patch =
                 "    ## a.txt ##\n    @@ a.txt: struct Options\n      a\n    - b\n    + B\n     -c\n     +C\n    +\n      d";
             RebaseSummary summary{QUuid::createUuid(),
                                   {sampleEntry(Change::unchanged, "1a2b3c4", "9f8e7d6", "Add the login form"),
                                    sampleEntry(Change::modified, "2b3c4d5", "8e7d6c5", "Validate the e-mail field", patch),
                                    sampleEntry(Change::removed, "3c4d5e6", std::nullopt, "Fix a typo in the README"),
                                    sampleEntry(Change::added, std::nullopt, "7d6c5b4", "Split the options struct")}};
             auto* view = new RebaseSummaryView(summary, &context.window);
             view->setWindowModality(Qt::NonModal);
             view->entries()->topLevelItem(1)->setExpanded(true);
             return view;
         }},
        {QStringLiteral("keyboard-shortcuts"),
         [](ScreenshotContext& context) -> QWidget* {
             auto* view = new KeyboardShortcutsView(&context.window);
             view->setWindowModality(Qt::NonModal);
             view->resize(KeyboardShortcutsView::minimumWidth, 620);
             return view;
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
         [](ScreenshotContext&) -> QWidget* {
             auto* scene = new ConflictEditorScene;
             scene->setAttribute(Qt::WA_DeleteOnClose);
             return scene;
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
        {QStringLiteral("conflict-batch-progress-files"), makeRepositoryBatchProgressScene},
        {QStringLiteral("about"),
         [](ScreenshotContext&) -> QWidget* {
             AboutWindowPresenter::shared().show();
             return AboutWindowPresenter::shared().window();
         }},
        // Truly last: it turns the whole application dark.
        {QStringLiteral("settings-appearance-dark"), makeDarkSettingsScene},
    };
    return scenes;
}

}  // namespace nemora
