/*
 * Shows the selected file's diff as one table or as two synchronized ones, and feeds them from the
 * view model. Changes of the hunks, the selection or the inset end in refresh(), which builds a
 * fresh set of inputs for each existing table. Switching the layout goes through rebuild(), which
 * throws the tables away, creates the new ones and refreshes them. The actions handed out hold the
 * model weakly and do nothing once it is gone.
 */
#include "Features/Diff/SectionedDiffView.h"

#include "Core/Git/RepositorySelectionController.h"
#include "Core/Utilities/PathText.h"
#include "Core/Git/RepositorySession.h"
#include "DesignSystem/Components/PaneDivider.h"
#include "DesignSystem/Tables/ScrollSyncGroup.h"
#include "Features/Diff/DiffViewModel.h"
#include "Features/Diff/SectionedDiffTableView.h"

#include <QHBoxLayout>

namespace nemora {

SectionedDiffView::SectionedDiffView(DiffViewModel& viewModel, FileOpening* opener, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), opener_(opener), syncGroup_(new ScrollSyncGroup(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&viewModel_, &DiffViewModel::hunkModelsChanged, this, &SectionedDiffView::refresh);
    connect(&viewModel_.session().selection(), &RepositorySelectionController::selectedFileChanged, this,
            &SectionedDiffView::refresh);
    // Creates the first tables; until then the table pointers are null and a refresh would have
    // nothing to fill.
    rebuild();
}

SectionedDiffView::~SectionedDiffView() = default;

void SectionedDiffView::setSplitView(bool split) {
    // An unchanged value returns early, which keeps the present tables and their scroll positions.
    if (split == isSplitView_) return;
    isSplitView_ = split;
    rebuild();
}

void SectionedDiffView::setTopInset(int inset) {
    if (inset == topInset_) return;
    topInset_ = inset;
    // The divider takes the inset directly, while the tables receive it with their inputs in
    // refresh().
    if (divider_) divider_->setTopInset(inset);
    refresh();
}

void SectionedDiffView::rebuild() {
    // Takes the old tables and the divider with it, as they are its children, so the pointers to
    // them are cleared next. On the first call this is null and the delete does nothing.
    delete content_;
    unified_ = left_ = right_ = nullptr;
    divider_ = nullptr;
    content_ = new QWidget(this);
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (isSplitView_) {
        // The left side gets no vertical scroll bar; the right one, in the same sync group, shows
        // it for both.
        left_ = new SectionedDiffTableView(SectionedDiffTablePane::splitLeft, syncGroup_, false, opener_, content_);
        right_ = new SectionedDiffTableView(SectionedDiffTablePane::splitRight, syncGroup_, true, opener_, content_);
        left_->setObjectName(QStringLiteral("leftDiffTable"));
        right_->setObjectName(QStringLiteral("rightDiffTable"));
        divider_ = new PaneDivider(content_);
        divider_->setForegroundRole(QPalette::Mid);
        divider_->setTopInset(topInset_);
        // Equal stretch factors split the width evenly, and the divider keeps its own size.
        row->addWidget(left_, 1);
        row->addWidget(divider_);
        row->addWidget(right_, 1);
    } else {
        unified_ = new SectionedDiffTableView(SectionedDiffTablePane::unified, nullptr, true, opener_, content_);
        unified_->setObjectName(QStringLiteral("unifiedDiffTable"));
        row->addWidget(unified_);
    }
    layout()->addWidget(content_);
    // New tables start out empty, so they need the current hunks at once.
    refresh();
}

void SectionedDiffView::refresh() {
    for (SectionedDiffTableView* table : {unified_, left_, right_}) {
        // Skips the tables that the current layout does not have.
        if (table) update(*table);
    }
}

SectionedDiffTableCoordinator::LineAction SectionedDiffView::lineAction() const {
    const std::optional<GitFile> file = viewModel_.selectedFile();
    // An empty function stands for no line action.
    if (!file || file->kind() == GitFile::Case::committed) return {};
    QPointer<DiffViewModel> model(&viewModel_);
    if (file->kind() == GitFile::Case::staged) {
        return [model](const DiffLineModel& line, const kelvane::DiffHunk& hunk) {
            if (model) model->unstageLine(line, hunk, AnalyticsSource::button);
        };
    }
    // Reached only for files that are neither committed nor staged.
    if (file->changeType().kind() == kelvane::GitChangeType::Case::untracked) return {};
    return [model](const DiffLineModel& line, const kelvane::DiffHunk& hunk) {
        if (model) model->stageLine(line, hunk, AnalyticsSource::button);
    };
}

void SectionedDiffView::update(SectionedDiffTableView& table) const {
    QPointer<DiffViewModel> model(&viewModel_);
    // Turns a member function of the model into a callback that checks, when it is called, whether
    // the model still exists.
    const auto hunkAction = [model](void (DiffViewModel::*action)(kelvane::DiffHunk, AnalyticsSource)) {
        return [model, action](const kelvane::DiffHunk& hunk) {
            if (model) ((*model).*action)(hunk, AnalyticsSource::button);
        };
    };
    SectionedDiffTableView::Inputs inputs;
    inputs.hunkModels = viewModel_.hunkModels();
    inputs.selectedFile = viewModel_.selectedFile();
    inputs.filePath = pathText(viewModel_.fileURL().native());
    inputs.topInset = topInset_;
    inputs.discardHunk = hunkAction(&DiffViewModel::discardHunk);
    inputs.stageHunk = hunkAction(&DiffViewModel::stageHunk);
    inputs.unstageHunk = hunkAction(&DiffViewModel::unstageHunk);
    inputs.revertHunk = hunkAction(&DiffViewModel::revertHunk);
    inputs.lineAction = lineAction();
    table.update(std::move(inputs));
}

}  // namespace nemora
