/*
 * Joins one side's line table with a toggle bar laid over it and keeps both in step with the view
 * model. User clicks go to the model, and its signals come back through refresh() for the rows and
 * refreshSide() for the origin and checkbox. Whatever can move or grow the bar ends in
 * layoutBar(), which places the bar and moves the table's first row by the same height.
 */
#include "Features/Conflict/View/ConflictCompareView.h"

#include "Features/Conflict/Editor/ConflictViewModel.h"
#include "Features/Conflict/View/ConflictLineTable.h"
#include "Features/Conflict/View/ConflictSideToggleBar.h"
#include "Features/Conflict/View/ConflictTableCoordinator.h"

#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace nemora {

namespace {

// The platform's default padding beside a floating bar.
constexpr int barMargin = 8;

}  // namespace

ConflictCompareView::ConflictCompareView(ConflictSide side, ConflictViewModel& viewModel, ScrollSyncState& scrollState,
                                         ScrollSyncGroup& syncGroup, QWidget* parent)
    : QWidget(parent),
      side_(side),
      viewModel_(viewModel),
      table_(new ConflictLineTable(syncGroup, scrollState, this)),
      toggleBar_(new ConflictSideToggleBar(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    toggleBar_->setObjectName(QStringLiteral("toggleBar"));
    toggleBar_->raise();
    toggleBar_->installEventFilter(this);
    connect(&table_->coordinator(), &ConflictTableCoordinator::toggleRequested, &viewModel_,
            &ConflictViewModel::dispatch);
    connect(toggleBar_, &ConflictSideToggleBar::toggled, this,
            [this](bool selected) { viewModel_.setAllSelectedOn(side_, selected); });
    connect(&viewModel_, &ConflictViewModel::selectionVersionChanged, this, &ConflictCompareView::refresh);
    connect(&viewModel_, &ConflictViewModel::sidesChanged, this, &ConflictCompareView::refreshSide);
    // The side comes first: its origin fills the bar, and refresh() measures the bar for the inset
    // it hands to the table.
    refreshSide();
    refresh();
}

// Has to give the same sum as layoutBar(), since both set the table's inset: a top inset of 40 and
// a bar of 32 make 72 in either.
int ConflictCompareView::tableInset() const {
    return topInset_ + toggleBar_->sizeHint().height();
}

void ConflictCompareView::refresh() {
    table_->refresh(viewModel_.pane(conflictPane(side_)), viewModel_.selectionVersion(), tableInset());
}

void ConflictCompareView::refreshSide() {
    const ConflictSideViewState& state = viewModel_.sides()[side_];
    toggleBar_->setOrigin(state.origin);
    toggleBar_->setSelected(state.allSelected);
    layoutBar();
}

void ConflictCompareView::setTopInset(int inset) {
    if (inset == topInset_) return;
    topInset_ = inset;
    layoutBar();
}

void ConflictCompareView::layoutBar() {
    const int height = toggleBar_->sizeHint().height();
    // The bar is in no layout, so it is placed by hand. A pane 300 wide gives it 284; one narrower
    // than both margins gives it 0, not a negative width.
    toggleBar_->setGeometry(barMargin, topInset_, std::max(width() - 2 * barMargin, 0), height);
    // The first row starts below both floating bars.
    table_->setContentTopInset(topInset_ + height);
}

void ConflictCompareView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutBar();
}

bool ConflictCompareView::eventFilter(QObject* watched, QEvent* event) {
    // A bar that grows (a larger font, a longer origin) pushes the rows down by as much.
    if (watched == toggleBar_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::FontChange)) {
        layoutBar();
    }
    // The bar still has to handle the event itself, so it is passed on and not consumed here.
    return QWidget::eventFilter(watched, event);
}

}  // namespace nemora
