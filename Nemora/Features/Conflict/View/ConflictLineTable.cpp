/*
 * Pairs a table with the coordinator that fills it, handing rows, selection version and scroll
 * state on to it.
 */
#include "Features/Conflict/View/ConflictLineTable.h"

#include "Features/Conflict/View/ConflictPaneModel.h"
#include "Features/Conflict/View/ConflictTableCoordinator.h"

namespace nemora {

ConflictLineTable::ConflictLineTable(ScrollSyncGroup& group, ScrollSyncState& scrollState, QWidget* parent)
    : HoverTableView(ConflictPaneModel::rowHeight, parent),
      scrollState_(scrollState),
      coordinator_(new ConflictTableCoordinator(*this, group, this)) {
    coordinator_->observeScrollState(scrollState);
}

// As a child object the coordinator would otherwise go only in a base destructor. Deleting it here
// also takes it off the child list, so it is not deleted twice.
ConflictLineTable::~ConflictLineTable() {
    // The coordinator leaves the table before the table's parts go.
    delete coordinator_;
}

void ConflictLineTable::refresh(const PaneProjection& pane, std::int64_t selectionVersion, int topInset) {
    setContentTopInset(topInset);
    coordinator_->apply(pane, selectionVersion, scrollState_);
}

}  // namespace nemora
