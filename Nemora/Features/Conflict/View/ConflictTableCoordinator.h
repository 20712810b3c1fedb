#pragma once

#include "DesignSystem/Tables/HoverTableCoordinating.h"
#include "DesignSystem/Tables/NotificationObservation.h"
#include "Features/Conflict/Domain/ConflictToggleAction.h"
#include "Features/Conflict/Projection/ConflictRow.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace nemora {

class ConflictPaneDelegate;
class ConflictPaneModel;
class HoverActionButtonController;
class HoverTableView;
class ScrollSyncGroup;
class ScrollSyncState;
struct PaneProjection;
struct PaneRowChange;

// Drives one conflict pane's table: adopts each new projection with as
// little repainting as it allows, keeps the pane in its scroll group, carries
// out jumps to a hunk, and shows the one hover button that adds a line to the
// resolution or takes it out.
class ConflictTableCoordinator : public QObject, public HoverTableCoordinating {
    Q_OBJECT

public:
    // How a projection was adopted.
    enum class ApplyPath {
        patch,          // one hunk's rows inserted or removed, then repainted
        reload,         // a new row count without a patch: the whole table
        jumpOnly,       // nothing new to show; the due jump is left to the group
        rowsOnly,       // nothing new to show
        textReload,     // a text changed: every cell of the table
        selectionOnly,  // only checkboxes, markers and tints of the rows in view
    };

    // The table is set up here and registered with the group; both outlive
    // the coordinator.
    ConflictTableCoordinator(HoverTableView& table, ScrollSyncGroup& group, QObject* parent = nullptr);
    ~ConflictTableCoordinator() override;

    ApplyPath apply(const PaneProjection& pane, std::int64_t selectionVersion, const ScrollSyncState& scrollState);
    // Follows the jump requests of `state` (which outlives this) from now on.
    void observeScrollState(ScrollSyncState& state);

    HoverTableView& table() const { return table_; }
    ConflictPaneModel& model() const { return *model_; }
    HoverActionButtonController& hoverButton() const { return *hoverButton_; }
    int lastAppliedJumpVersion() const { return lastAppliedJumpVersion_; }

    void handleMouseMoved(QPointF contentPoint) override;
    void handleMouseExited() override;

    // The text column holds the widest line and at least fills the view.
    void resizeTextColumn();

signals:
    // A checkbox or the hover button asked for this toggle.
    void toggleRequested(const nemora::ConflictToggleAction& action);

private:
    void patchRows(const PaneProjection& pane, const PaneRowChange& change, bool jumpDue);
    void reloadRows(const PaneProjection& pane, bool jumpDue, const ScrollSyncState& scrollState);
    ApplyPath applySelectionChange(const PaneProjection& pane, bool jumpDue, const ScrollSyncState& scrollState);
    // Applies the due jump: the group's jump to the hunk asked for.
    void jumpNow(const ScrollSyncState& scrollState);
    void performStructuralUpdate(bool preservingScroll, const std::function<void()>& body);
    void performJump(const ScrollSyncState& state);
    void jumpRequested();
    void updateActionButtonPosition();
    void reloadActionCellIfNeeded(int row);
    void refreshVisibleRowColors(const std::vector<std::optional<ConflictRowTint>>& before, int first);
    void updateHunkMap(const PaneProjection& pane);
    int maxChars();
    bool eventFilter(QObject* watched, QEvent* event) override;

    HoverTableView& table_;
    ScrollSyncGroup& group_;
    ConflictPaneModel* model_;
    ConflictPaneDelegate* delegate_;
    HoverActionButtonController* hoverButton_;
    bool needsInitialLoad_ = true;
    std::int64_t lastSelectionVersion_ = -1;
    int lastAppliedJumpVersion_ = 0;
    std::optional<int> cachedMaxChars_;
    std::optional<int> cachedMarkerX_;
    NotificationObservation scrollObserver_;
    QPointer<ScrollSyncState> observedState_;
    QMetaObject::Connection jumpConnection_;
    int hoveredRow_ = -1;
    std::optional<std::pair<int, int>> hoveredRowYRange_;
};

}  // namespace nemora
