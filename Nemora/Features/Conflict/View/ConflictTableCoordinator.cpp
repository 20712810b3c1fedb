/*
 * Every projection enters through apply, which compares it with the rows the model holds and picks
 * the smallest update: a patch, a whole reload, a quiet replacement or a repaint of the rows in
 * view. Unless nothing changed and no jump is due, it then refits the text column and hands the
 * pane's hunk segments to the scroll group. Jumps come either with an apply or from the observed
 * scroll state, and version numbers here and in the group tell whether a request is still
 * outstanding. Mouse moves run apart from this: they set the hovered row, which places the one
 * hover button and decides what its click emits.
 */
#include "Features/Conflict/View/ConflictTableCoordinator.h"

#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/HoverActionButton.h"
#include "DesignSystem/Components/HoverActionButtonController.h"
#include "DesignSystem/Tables/BoundsChangeObservation.h"
#include "DesignSystem/Tables/HoverTableView.h"
#include "DesignSystem/Tables/LineTableMetrics.h"
#include "DesignSystem/Tables/ScrollSyncGroup.h"
#include "DesignSystem/Tables/ScrollSyncState.h"
#include "Features/Conflict/Projection/PaneProjection.h"
#include "Features/Conflict/View/ConflictPalette.h"
#include "Features/Conflict/View/ConflictPaneDelegate.h"
#include "Features/Conflict/View/ConflictPaneModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

namespace nemora {

namespace {

constexpr int hoverButtonSide = 16;
constexpr int jumpRetries = 20;

// The width of a line in columns. "abc" takes the short path and gives 3. A tab or a byte from
// 0x80 up sends the line to the metrics, because bytes and columns then differ: "é" is two bytes
// in UTF-8. Without the cast, a signed char such as 0xC3 would be negative and pass for ASCII.
int visualColumns(const ConflictRow& row) {
    const std::string& text = row.text();
    // Source lines are mostly plain ASCII without tabs, where every byte is one
    // column; measuring them by grapheme would cost a large file's every reload.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c != '\t' && static_cast<unsigned char>(c) < 0x80; })) {
        return static_cast<int>(text.size());
    }
    return LineTableMetrics::visualColumnCount(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// Takes rows from first up to but not including last, and stops at the end of the rows. An empty
// range gives 0.
int widest(const std::vector<ConflictRow>& rows, std::size_t first, std::size_t last) {
    int widest = 0;
    for (std::size_t i = first; i < last && i < rows.size(); ++i) widest = std::max(widest, visualColumns(rows[i]));
    return widest;
}

}  // namespace

ConflictTableCoordinator::ConflictTableCoordinator(HoverTableView& table, ScrollSyncGroup& group, QObject* parent)
    : QObject(parent),
      table_(table),
      group_(group),
      model_(new ConflictPaneModel(this)),
      delegate_(new ConflictPaneDelegate(this)),
      hoverButton_(new HoverActionButtonController(table.viewport())) {
    // Ties the controller's life to the coordinator, whatever parent its constructor gave it.
    hoverButton_->setParent(this);
    table_.setModel(model_);
    table_.setItemDelegate(delegate_);
    table_.setSelectionMode(QAbstractItemView::NoSelection);
    table_.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_.setFocusPolicy(Qt::NoFocus);
    table_.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_.setColumnWidth(ConflictPaneModel::checkboxColumn, ConflictPaneModel::checkboxWidth);
    table_.setColumnWidth(ConflictPaneModel::numberColumn, ConflictPaneModel::numberWidth);
    table_.setColumnWidth(ConflictPaneModel::markerColumn, ConflictPaneModel::markerWidth);
    table_.setColumnWidth(ConflictPaneModel::textColumn, ConflictPaneModel::initialTextWidth);
    table_.setHoverCoordinator(this);
    // Resizes are seen only through this filter; eventFilter then refits the text column to the
    // new view width.
    table_.viewport()->installEventFilter(this);

    connect(delegate_, &ConflictPaneDelegate::checkboxClicked, this, [this](int row) {
        const ConflictRow* entry = model_->row(row);
        if (entry && entry->selectAllAction()) emit toggleRequested(*entry->selectAllAction());
    });
    // The button knows no row of its own. A click acts on the row hovered at that moment, so
    // hoveredRow_ and the button's place have to change together.
    connect(hoverButton_, &HoverActionButtonController::clicked, this, [this] {
        const ConflictRow* entry = model_->row(hoveredRow_);
        if (entry && entry->toggleAction()) emit toggleRequested(*entry->toggleAction());
    });

    // After each scroll the group hears of it first, then the button follows its row, since its
    // frame is in viewport coordinates. The weak pointer turns a call that comes after the
    // coordinator is gone into nothing.
    group_.registerScrollArea(&table_);
    scrollObserver_ = observeBoundsChanges(table_, [self = QPointer(this)](QAbstractScrollArea& scrolled) {
        if (!self) return;
        self->group_.scrollViewDidScroll(&scrolled);
        self->updateActionButtonPosition();
    });
}

// The table lives on after the coordinator, so its pointer back here and the viewport's filter
// have to be taken off.
ConflictTableCoordinator::~ConflictTableCoordinator() {
    QObject::disconnect(jumpConnection_);
    table_.setHoverCoordinator(nullptr);
    table_.viewport()->removeEventFilter(this);
}

ConflictTableCoordinator::ApplyPath ConflictTableCoordinator::apply(const PaneProjection& pane,
                                                                    std::int64_t selectionVersion,
                                                                    const ScrollSyncState& scrollState) {
    const std::vector<ConflictRow>& old = model_->rows();
    // Row counts alone decide whether the structure changed. A projection of equal length with
    // different content therefore needs a new selectionVersion, or the table adopts it without
    // repainting.
    const bool structural = needsInitialLoad_ || pane.rows.size() != old.size();
    const bool jumpPending = scrollState.jumpToHunkID() && scrollState.jumpVersion() != lastAppliedJumpVersion_;
    // Pending means not yet applied here, due means not yet applied by the group either. With a
    // request at version 5, 4 recorded here and 5 in the group, the jump is pending but not due.
    const bool jumpDue = jumpPending && scrollState.jumpVersion() != group_.lastAppliedJumpVersion();

    ApplyPath path;
    // A patch needs rows to start from. The first load and a table that was empty go through the
    // reload even when the projection carries a rowChange.
    if (structural && !needsInitialLoad_ && pane.rowChange && !old.empty()) {
        lastSelectionVersion_ = selectionVersion;
        patchRows(pane, *pane.rowChange, jumpDue);
        path = ApplyPath::patch;
    } else if (structural) {
        lastSelectionVersion_ = selectionVersion;
        reloadRows(pane, jumpDue, scrollState);
        path = ApplyPath::reload;
    } else if (selectionVersion == lastSelectionVersion_) {
        model_->replaceQuietly(pane.rows);
        if (!jumpDue) return ApplyPath::rowsOnly;
        resizeTextColumn();
        updateHunkMap(pane);
        path = ApplyPath::jumpOnly;
    } else {
        lastSelectionVersion_ = selectionVersion;
        path = applySelectionChange(pane, jumpDue, scrollState);
    }
    // The line under the mouse may have been chosen or cleared.
    if (hoveredRow_ >= 0) updateActionButtonPosition();
    return path;
}

void ConflictTableCoordinator::patchRows(const PaneProjection& pane, const PaneRowChange& change, bool jumpDue) {
    // The widest line is kept unless it may have been among the rows replaced.
    if (cachedMaxChars_) {
        const std::vector<ConflictRow>& old = model_->rows();
        // The range counts in the new rows, and delta is how many rows were gained. With range 10
        // to 15 and delta 3, new rows 10 to 14 stand where old rows 10 and 11 stood, so oldUpper
        // is 12. This has to run before the model is patched, while the old rows are still there
        // to measure.
        const auto oldUpper = static_cast<std::size_t>(change.range.upperBound - change.delta);
        const int replaced = widest(old, static_cast<std::size_t>(change.range.lowerBound), oldUpper);
        const int added = widest(pane.rows, static_cast<std::size_t>(change.range.lowerBound),
                                 static_cast<std::size_t>(change.range.upperBound));
        // With 80 cached, an added line of 90 becomes the new maximum. If the added lines reach 40
        // and a replaced one had 80, the widest may be gone, so the cache is dropped and
        // resizeTextColumn measures all rows again. If the replaced lines reached only 60, the 80
        // still stands elsewhere.
        if (added >= *cachedMaxChars_) cachedMaxChars_ = added;
        else if (replaced >= *cachedMaxChars_) cachedMaxChars_.reset();
    }
    performStructuralUpdate(!jumpDue, [&] { model_->patch(pane.rows, change); });
    resizeTextColumn();
    updateHunkMap(pane);
}

void ConflictTableCoordinator::reloadRows(const PaneProjection& pane, bool jumpDue, const ScrollSyncState& scrollState) {
    needsInitialLoad_ = false;
    cachedMaxChars_.reset();
    performStructuralUpdate(!jumpDue, [&] { model_->reset(pane.rows); });
    resizeTextColumn();
    // The group gets the new segments before the jump, which names its target by hunk ID.
    updateHunkMap(pane);
    if (jumpDue) jumpNow(scrollState);
}

// The same rows with other choices: only where a text changed are the rows
// replaced; otherwise the visible rows repaint their choice and tint.
ConflictTableCoordinator::ApplyPath ConflictTableCoordinator::applySelectionChange(const PaneProjection& pane,
                                                                                   bool jumpDue,
                                                                                   const ScrollSyncState& scrollState) {
    const std::vector<ConflictRow>& old = model_->rows();
    // Comparing with only the start of the old rows relies on both lists having the same length.
    // apply sends every other case to a patch or reload; a longer projection here would read past
    // the end.
    const bool textChanged = !std::equal(pane.rows.begin(), pane.rows.end(), old.begin(),
                                         [](const ConflictRow& a, const ConflictRow& b) { return a.text() == b.text(); });
    if (textChanged) {
        cachedMaxChars_.reset();
        model_->replaceAll(pane.rows);
        resizeTextColumn();
        updateHunkMap(pane);
        if (jumpDue) jumpNow(scrollState);
        return ApplyPath::textReload;
    }
    const auto [first, last] = table_.visibleRowRange();
    // The tints on screen are copied before replaceQuietly, because afterwards the model holds
    // only the new ones. A negative first means no row is in view and leaves the list empty.
    std::vector<std::optional<ConflictRowTint>> before;
    for (int row = std::max(first, 0); first >= 0 && row <= last; ++row) {
        before.push_back(old[static_cast<std::size_t>(row)].tint());
    }
    model_->replaceQuietly(pane.rows);
    table_.reloadVisibleRows({ConflictPaneModel::checkboxColumn, ConflictPaneModel::markerColumn});
    refreshVisibleRowColors(before, first);
    resizeTextColumn();
    updateHunkMap(pane);
    return ApplyPath::selectionOnly;
}

// Recording the version first keeps jumpRequested from carrying out the same request again.
void ConflictTableCoordinator::jumpNow(const ScrollSyncState& scrollState) {
    lastAppliedJumpVersion_ = scrollState.jumpVersion();
    // Qt may put off a view's layout after a model change. Forcing it here gives the jump current
    // row positions and scroll range.
    table_.doItemsLayout();
    performJump(scrollState);
}

void ConflictTableCoordinator::performStructuralUpdate(bool preservingScroll, const std::function<void()>& body) {
    QScrollBar& horizontal = *table_.horizontalScrollBar();
    QScrollBar& vertical = *table_.verticalScrollBar();
    // Both positions are read before the body runs, since changing the rows can move the scroll
    // bars. The change and the restore happen inside the group's own structural update.
    const int x = horizontal.value();
    const int y = vertical.value();
    group_.performStructuralUpdate([&] {
        body();
        if (!preservingScroll) return;
        // The scroll range follows the new rows now, not on a later turn.
        table_.doItemsLayout();
        // The furthest the rows can scroll. With 2000 pixels of rows in a 600 pixel view it is
        // 1400, so an old position of 1800 ends at 1400; rows shorter than the view give 0.
        const int largest = std::max(table_.verticalHeader()->length() - table_.viewport()->height(), 0);
        vertical.setValue(std::min(y, largest));
        horizontal.setValue(x);
    });
}

void ConflictTableCoordinator::updateHunkMap(const PaneProjection& pane) {
    group_.updateHunkMap(pane.hunkSegments(), &table_);
}

void ConflictTableCoordinator::refreshVisibleRowColors(const std::vector<std::optional<ConflictRowTint>>& before,
                                                       int first) {
    // Only rows whose colour changed are repainted.
    for (std::size_t i = 0; i < before.size(); ++i) {
        // before[i] belongs to row first + i: with first at 12, before[3] is the old tint of row
        // 15.
        const int row = first + static_cast<int>(i);
        const ConflictRow* entry = model_->row(row);
        if (entry && entry->tint() != before[i]) model_->backgroundsChanged(row, row);
    }
}

// Measures every row only when the cache is empty, so a resize of the view costs no new scan.
// Whoever changes a text has to update or reset the cache, and call this after the model has the
// new rows.
int ConflictTableCoordinator::maxChars() {
    if (!cachedMaxChars_) cachedMaxChars_ = widest(model_->rows(), 0, model_->rows().size());
    return *cachedMaxChars_;
}

void ConflictTableCoordinator::resizeTextColumn() {
    LineTableMetrics::resizeLastColumn(table_, ConflictPaneModel::fixedColumnsWidth, maxChars());
}

void ConflictTableCoordinator::observeScrollState(ScrollSyncState& state) {
    // A second call with the same state must not connect again, or each request would arrive
    // twice. A different state replaces the one followed before.
    if (observedState_ == &state) return;
    QObject::disconnect(jumpConnection_);
    observedState_ = &state;
    jumpConnection_ = connect(&state, &ScrollSyncState::jumpVersionChanged, this, &ConflictTableCoordinator::jumpRequested);
}

void ConflictTableCoordinator::jumpRequested() {
    if (!observedState_) return;
    // A table without rows leaves the jump to the apply that brings them.
    if (observedState_->jumpVersion() == lastAppliedJumpVersion_ || model_->rows().empty()) return;
    // Recorded only once there are rows to scroll. The early return above leaves the version
    // pending, so the reload that brings the rows still finds the jump to do.
    lastAppliedJumpVersion_ = observedState_->jumpVersion();
    performJump(*observedState_);
}

void ConflictTableCoordinator::performJump(const ScrollSyncState& state) {
    if (const auto hunkID = state.jumpToHunkID()) group_.scrollAll(*hunkID, state.jumpVersion(), jumpRetries);
}

void ConflictTableCoordinator::handleMouseMoved(QPointF contentPoint) {
    const double y = contentPoint.y();
    // While the mouse stays within the hovered row, nothing is looked up or repainted. The range
    // is in content coordinates, so it stays valid when the table scrolls.
    if (hoveredRowYRange_ && y >= hoveredRowYRange_->first && y <= hoveredRowYRange_->second) return;
    const int row = table_.rowAtContentPoint(contentPoint);
    if (row != hoveredRow_) {
        const int old = hoveredRow_;
        hoveredRow_ = row;
        // The model learns the new row before the two cells repaint, so both are drawn with the
        // current hover state.
        model_->setHoveredRow(row);
        updateActionButtonPosition();
        reloadActionCellIfNeeded(old);
        reloadActionCellIfNeeded(row);
    }
    if (row < 0) {
        hoveredRowYRange_.reset();
    } else {
        // Adding the scroll position turns the viewport position into a content position: a row at
        // 40 with the table scrolled by 100 starts at 140.
        const int top = table_.rowViewportPosition(row) + table_.verticalScrollBar()->value();
        hoveredRowYRange_ = std::pair(top, top + table_.rowHeight());
    }
}

void ConflictTableCoordinator::handleMouseExited() {
    const int old = hoveredRow_;
    hoveredRow_ = -1;
    model_->setHoveredRow(-1);
    // Without this, coming back into the same row would count as no movement and the button would
    // stay hidden.
    hoveredRowYRange_.reset();
    hoverButton_->hide();
    reloadActionCellIfNeeded(old);
}

void ConflictTableCoordinator::updateActionButtonPosition() {
    const ConflictRow* entry = model_->row(hoveredRow_);
    if (!entry || !entry->toggleAction()) {
        hoverButton_->hide();
        return;
    }
    // The marker column's centre in content coordinates, computed once. Only the last column is
    // ever resized, so this centre does not move.
    if (!cachedMarkerX_) {
        cachedMarkerX_ = table_.horizontalHeader()->sectionPosition(ConflictPaneModel::markerColumn) +
                         ConflictPaneModel::markerWidth / 2;
    }
    // A centre at 100 with the table scrolled right by 30 lands at 70, and the 16 pixel frame
    // starts at 62.
    const int centerX = *cachedMarkerX_ - table_.horizontalScrollBar()->value();
    const int centerY = table_.rowViewportPosition(hoveredRow_) + table_.rowHeight() / 2;
    const QRect frame(centerX - hoverButtonSide / 2, centerY - hoverButtonSide / 2, hoverButtonSide, hoverButtonSide);
    QPalette palette = table_.palette();
    if (entry->isHunkSelected()) {
        hoverButton_->show(frame, QString(QChar(0x2212)), ConflictPalette::removeAction().resolved(palette),
                           Localized(QStringLiteral("conflict.hoverButton.removeLine")));
    } else {
        hoverButton_->show(frame, QStringLiteral("+"), ConflictPalette::addAction().resolved(palette),
                           Localized(QStringLiteral("conflict.hoverButton.includeLine")));
    }
}

// Called for the row the mouse left and the one it entered. Only a chosen line in view repaints
// its marker; an index that finds no row does nothing.
void ConflictTableCoordinator::reloadActionCellIfNeeded(int row) {
    const ConflictRow* entry = model_->row(row);
    if (!entry || !entry->toggleAction() || !entry->isHunkSelected()) return;
    const auto [first, last] = table_.visibleRowRange();
    if (row < first || row > last) return;
    model_->markerChanged(row);
}

bool ConflictTableCoordinator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_.viewport() && event->type() == QEvent::Resize) resizeTextColumn();
    // False lets the viewport handle the event itself as well.
    return false;
}

}  // namespace nemora
