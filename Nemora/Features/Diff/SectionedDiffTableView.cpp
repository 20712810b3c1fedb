/*
 * Joins one diff table with the coordinator that drives it and pushes new content into both. Data
 * enters through update(): it stores the file and the actions, swaps the hunks inside a structural
 * update, then corrects the horizontal scroll and lays out the headers and the action button. With
 * a sync group, the structural part and the scroll reset go through the group, so that the peer
 * pane does not follow them.
 */
#include "Features/Diff/SectionedDiffTableView.h"

#include "DesignSystem/Tables/HoverTableView.h"
#include "DesignSystem/Tables/ScrollSyncGroup.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace nemora {

namespace {

bool isSameFile(const std::optional<GitFile>& a, const std::optional<GitFile>& b) {
    // Two absent files count as the same; an absent and a present one do not.
    if (!a || !b) return !a && !b;
    return a->id() == b->id();
}

}  // namespace

SectionedDiffTableView::SectionedDiffTableView(SectionedDiffTablePane pane, ScrollSyncGroup* syncGroup,
                                               bool showsVerticalScroller, FileOpening* opener, QWidget* parent)
    : QWidget(parent),
      table_(new HoverTableView(SectionedDiffTableRow::lineHeight, this)),
      coordinator_(new SectionedDiffTableCoordinator(pane, *table_, opener, this)),
      syncGroup_(syncGroup) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    table_->setVerticalScrollBarPolicy(showsVerticalScroller ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (syncGroup_) {
        syncGroup_->registerScrollArea(table_);
        connect(coordinator_, &SectionedDiffTableCoordinator::contentMoved, syncGroup_,
                &ScrollSyncGroup::scrollViewDidScroll);
    }
    coordinator_->attachScrollObserver(*table_);
    update({});
}

SectionedDiffTableView::~SectionedDiffTableView() {
    // The coordinator goes before the table it drives.
    delete coordinator_;
}

void SectionedDiffTableView::performStructuralUpdate(const std::function<void()>& update) {
    // Null for a pane without a group, and also once the group has been destroyed.
    if (syncGroup_) {
        syncGroup_->performStructuralUpdate(update);
    } else {
        update();
    }
}

void SectionedDiffTableView::update(Inputs inputs) {
    SectionedDiffTableCoordinator& coordinator = *coordinator_;
    // Must be compared before the next line overwrites the old selection.
    const bool sameFile = isSameFile(coordinator.selectedFile, inputs.selectedFile);
    coordinator.selectedFile = std::move(inputs.selectedFile);
    coordinator.filePath = std::move(inputs.filePath);
    coordinator.setActions({std::move(inputs.discardHunk), std::move(inputs.stageHunk), std::move(inputs.unstageHunk),
                            std::move(inputs.revertHunk), std::move(inputs.lineAction)});
    table_->setContentTopInset(inputs.topInset);

    // The callback captures locals by reference, so it has to finish before this method returns.
    performStructuralUpdate([&] {
        const auto update = coordinator.updateHunks(std::move(inputs.hunkModels));
        if (!update.reset) coordinator.reloadVisibleRows();
        coordinator.resizeTextColumn();
        // Scroll ranges follow the new rows now, inside the update, so the
        // clamping is not taken for a scroll of the user's.
        table_->doItemsLayout();
    });
    if (!sameFile) {
        // Only x goes to 0; y keeps the current value.
        const QPoint origin(0, table_->verticalScrollBar()->value());
        if (syncGroup_) {
            syncGroup_->scrollSilently(table_, origin);
        } else {
            table_->horizontalScrollBar()->setValue(0);
        }
    }
    coordinator.layoutHeaders();
    coordinator.updateActionButtonPosition();
}

}  // namespace nemora
