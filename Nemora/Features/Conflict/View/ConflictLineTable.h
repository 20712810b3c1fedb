#pragma once

#include "DesignSystem/Tables/HoverTableView.h"

#include <cstdint>

namespace nemora {

class ConflictTableCoordinator;
class ScrollSyncGroup;
class ScrollSyncState;
struct PaneProjection;

// One conflict pane's line table with its coordinator, in the pane set's
// scroll group and following its jump requests.
class ConflictLineTable : public HoverTableView {
    Q_OBJECT

public:
    // The group and the state outlive the table.
    ConflictLineTable(ScrollSyncGroup& group, ScrollSyncState& scrollState, QWidget* parent = nullptr);
    ~ConflictLineTable() override;

    ConflictTableCoordinator& coordinator() const { return *coordinator_; }

    // Shows the pane's current rows below `topInset` pixels of floating bars.
    void refresh(const PaneProjection& pane, std::int64_t selectionVersion, int topInset);

private:
    ScrollSyncState& scrollState_;
    ConflictTableCoordinator* coordinator_;
};

}  // namespace nemora
