/*
 * Binds a file list panel to the staged files of a WorkingTreeViewModel. The model's signals bring
 * files, selection and conflict state into the panel, and the user's selection edits and button
 * actions go back to the model. reconfigure() starts from a fresh configuration each time and adds
 * the callbacks, so nothing from an earlier state is left in it.
 */
#include "Features/WorkingTree/StagedFilesListView.h"

#include "DesignSystem/DesignKit.h"
#include "Features/WorkingTree/WorkingTreeViewModel.h"

namespace nemora {

FileListPanel::Configuration StagedFilesListView::configuration(bool hasConflicts, qint64 fileCount) {
    const QColor red = DesignKit::Color::red();
    Configuration configuration;
    configuration.panel = FilesPanel::staged;
    // Only a count of exactly 1 takes the singular key; 0 and 2 both take the plural one.
    const bool one = fileCount == 1;
    if (hasConflicts) {
        configuration.title = one ? QStringLiteral("workingTree.resolvedFile") : QStringLiteral("workingTree.resolvedFiles");
        configuration.titleColor = DesignKit::Color::green();
    } else {
        configuration.title = one ? QStringLiteral("workingTree.stagedFile") : QStringLiteral("workingTree.stagedFiles");
    }
    configuration.hoverIcon = QStringLiteral("tray.and.arrow.up.fill");
    configuration.hoverColor = red;
    // Filled by position, so the values must keep the order in which BulkAction declares its
    // fields. The last one is isShown: the bulk button is hidden during conflicts.
    configuration.bulkAction = {QStringLiteral("workingTree.unstageSelected"), QStringLiteral("workingTree.unstageAll"),
                                QStringLiteral("tray.and.arrow.up.fill"), red, Qt::Key_U, !hasConflicts};
    configuration.jumpEdge = JumpEdge::top;
    return configuration;
}

StagedFilesListView::StagedFilesListView(WorkingTreeViewModel& viewModel, FileOpening& opener, QWidget* parent)
    : FileListPanel(&viewModel, opener, parent), viewModel_(viewModel) {
    // The binding writes the rows, then the model reacts to the change.
    connect(this, &FileListPanel::selectionEdited, this, [this](const RowSet& rows) {
        // If this makes the model emit selectedStagedRowsChanged, setSelectedRows() applies it
        // without emitting selectionEdited, so the round trip ends there.
        viewModel_.setSelectedStagedRows(rows);
        viewModel_.handleStagedSelectionChange(rows);
    });
    connect(&viewModel_, &WorkingTreeViewModel::stagedChanged, this, [this] {
        setFiles(viewModel_.staged());
        // The title key depends on the number of files, so the configuration must follow each new
        // list.
        reconfigure();
    });
    connect(&viewModel_, &WorkingTreeViewModel::hasUnmergedFilesChanged, this, &StagedFilesListView::reconfigure);
    connect(&viewModel_, &WorkingTreeViewModel::selectedStagedRowsChanged, this,
            [this] { setSelectedRows(viewModel_.selectedStagedRows()); });
    setFiles(viewModel_.staged());
    // Comes after setFiles(), since only ids that are already listed can be highlighted.
    setSelectedRows(viewModel_.selectedStagedRows());
    reconfigure();
}

void StagedFilesListView::reconfigure() {
    Configuration next = configuration(viewModel_.hasUnmergedFiles(), static_cast<qint64>(viewModel_.staged().size()));
    WorkingTreeViewModel* model = &viewModel_;
    // The action callbacks hold the model's pointer, so the model must outlive the configuration
    // stored in the panel.
    next.onFileAction = [model](GitFile file) { return model->unstageFile(std::move(file), AnalyticsSource::button); };
    next.onSelectedAction = [model](std::vector<GitFile> files) {
        return model->unstageFiles(std::move(files), AnalyticsSource::button);
    };
    next.onAllAction = [model] { return model->unstageAllFiles(AnalyticsSource::button); };
    // With no jump function set this gives false, and the table handles the key as usual.
    next.onJump = [this] { return jumpToUnstaged_ && jumpToUnstaged_(); };
    setConfiguration(std::move(next));
}

}  // namespace nemora
