/*
 * Keeps the header, the file list and the working-tree model in step. The model's change signals
 * rewrite the panel's rows, selection and configuration, and a selection made in the panel is
 * written back to the model. Each rebuild of the configuration ends in a header refresh, so list
 * and header show the same conflict state. The actions handed to the panel hold a plain pointer to
 * the model, which must therefore outlive this view.
 */
#include "Features/WorkingTree/UnstagedFilesListView.h"

#include "DesignSystem/DesignKit.h"
#include "Features/WorkingTree/FileListPanel.h"
#include "Features/WorkingTree/WorkingTreeHeader.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"

#include <QFrame>
#include <QTimer>
#include <QVBoxLayout>

namespace nemora {

namespace {

// Wraps a plain call in a task, because the panel's actions must return one. Nothing is awaited,
// so the work is done by the time the task completes.
QCoro::Task<void> resolveAll(WorkingTreeViewModel* model) {
    model->resolveAllConflicts(AnalyticsSource::button);
    co_return;
}

}  // namespace

UnstagedFilesListView::UnstagedFilesListView(WorkingTreeViewModel& viewModel, FileOpening& opener, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      header_(new WorkingTreeHeader(viewModel, this)),
      panel_(new FileListPanel(&viewModel, opener, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(divider);
    layout->addWidget(panel_, 1);

    // After a discard the screen hides when the tree is clean.
    connect(header_, &WorkingTreeHeader::discardFinished, &viewModel_, &WorkingTreeViewModel::hideIfClean);
    // The binding writes the rows, then the model reacts to the change.
    connect(panel_, &FileListPanel::selectionEdited, this, [this](const FileListPanel::RowSet& rows) {
        viewModel_.setSelectedUnstagedRows(rows);
        viewModel_.handleUnstagedSelectionChange(rows);
    });
    // Besides the rows, the title depends on the file count, so the configuration is built again
    // as well.
    connect(&viewModel_, &WorkingTreeViewModel::unstagedChanged, this, [this] {
        panel_->setFiles(viewModel_.unstaged());
        reconfigure();
    });
    // The staged list counts here too: a rebase is ready to continue only with something staged.
    connect(&viewModel_, &WorkingTreeViewModel::stagedChanged, this, &UnstagedFilesListView::refreshHeader);
    connect(&viewModel_, &WorkingTreeViewModel::lineStatsChanged, this, &UnstagedFilesListView::refreshHeader);
    connect(&viewModel_, &WorkingTreeViewModel::hasUnmergedFilesChanged, this, &UnstagedFilesListView::reconfigure);
    connect(&viewModel_, &WorkingTreeViewModel::selectedUnstagedRowsChanged, this,
            [this] { panel_->setSelectedRows(viewModel_.selectedUnstagedRows()); });
    // The signals report later changes only, so the present state is read once by hand, rows
    // before the selection that refers to them.
    panel_->setFiles(viewModel_.unstaged());
    panel_->setSelectedRows(viewModel_.selectedUnstagedRows());
    reconfigure();
}

void UnstagedFilesListView::setCurrentBranch(const std::optional<std::string>& branch) {
    currentBranch_ = branch;
    refreshHeader();
}

// Builds the whole input anew from the model and the stored branch. The header ignores an input
// equal to its last one, so calling this too often does no harm.
void UnstagedFilesListView::refreshHeader() {
    WorkingTreeHeaderContent::Input input;
    input.hasConflicts = viewModel_.hasUnmergedFiles();
    input.currentOperation = viewModel_.currentOperation();
    input.currentBranch = currentBranch_;
    input.lineStats = viewModel_.lineStats();
    input.rebaseHeadName = viewModel_.rebaseHeadName();
    input.rebaseOnto = viewModel_.rebaseOnto();
    input.rebaseReadyToContinue = viewModel_.canContinueOperation() && !viewModel_.staged().empty();
    header_->setInput(input);
}

// The zero timer puts the focus off until the event loop runs again, after this show event is
// handled. With the panel as its context, the call is dropped if the panel is destroyed first.
void UnstagedFilesListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The unstaged list is where the keyboard starts.
    QTimer::singleShot(0, panel_, [panel = panel_] { panel->setFocus(Qt::OtherFocusReason); });
}

void UnstagedFilesListView::reconfigure() {
    const bool conflicts = viewModel_.hasUnmergedFiles();
    const QColor green = DesignKit::Color::green();
    // One file takes the singular title; zero, two or more take the plural.
    const bool one = viewModel_.unstaged().size() == 1;
    FileListPanel::Configuration configuration;
    configuration.panel = FilesPanel::unstaged;
    configuration.jumpEdge = FileListPanel::JumpEdge::bottom;
    configuration.hoverIcon = QStringLiteral("tray.and.arrow.down.fill");
    configuration.hoverColor = green;
    WorkingTreeViewModel* model = &viewModel_;
    configuration.onFileAction = [model](GitFile file) { return model->stageFile(std::move(file), AnalyticsSource::button); };
    // Reads the jump when the key is pressed, so one set after this configuration still works.
    // With no jump set the answer is false.
    configuration.onJump = [this] { return jumpToStaged_ && jumpToStaged_(); };
    if (conflicts) {
        configuration.title =
            one ? QStringLiteral("workingTree.conflictedFile") : QStringLiteral("workingTree.conflictedFiles");
        configuration.titleColor = DesignKit::Color::orange();
        configuration.bulkAction = {QStringLiteral("workingTree.autoResolveAll"),
                                    QStringLiteral("workingTree.autoResolveAll"), QStringLiteral("sparkles.2"),
                                    DesignKit::Color::purple(), Qt::Key_R, true};
        // The list can mix both kinds during a conflict: a merely modified file keeps its stage
        // button while a conflicted one has none.
        configuration.showsHoverAction = [](const GitFile& file) {
            return !file.changeType().is(kelvane::GitChangeType::Case::conflicted);
        };
        // The selected files are ignored: in conflict mode both bulk actions resolve every
        // conflict, which is why both titles are the same.
        configuration.onSelectedAction = [model](std::vector<GitFile>) { return resolveAll(model); };
        configuration.onAllAction = [model] { return resolveAll(model); };
    } else {
        configuration.title = one ? QStringLiteral("workingTree.unstagedFile") : QStringLiteral("workingTree.unstagedFiles");
        configuration.bulkAction = {QStringLiteral("workingTree.stageSelected"), QStringLiteral("workingTree.stageAll"),
                                    QStringLiteral("tray.and.arrow.down.fill"), green, Qt::Key_S, true};
        configuration.onSelectedAction = [model](std::vector<GitFile> files) {
            return model->stageFiles(std::move(files), AnalyticsSource::button);
        };
        configuration.onAllAction = [model] { return model->stageAllFiles(AnalyticsSource::button); };
    }
    panel_->setConfiguration(std::move(configuration));
    refreshHeader();
}

}  // namespace nemora
