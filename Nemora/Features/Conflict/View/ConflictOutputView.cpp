/*
 * Shows the output rows under a floating header whose navigator counts the conflicts and steps
 * through them. An arrow click runs through navigate(), which updates the counter and then emits
 * navigated(); the pane itself does not scroll. Rows are taken again when the selection version
 * changes, the navigator when the session changes. The header is in no layout, so layoutHeader()
 * has to run whenever the pane's width or the header's contents change.
 */
#include "Features/Conflict/View/ConflictOutputView.h"

#include "Core/Utilities/Localized.h"
#include "DesignSystem/DesignKit.h"
#include "DesignSystem/GlassBackground.h"
#include "DesignSystem/PlainLabel.h"
#include "Features/Conflict/Editor/ConflictViewModel.h"
#include "Features/Conflict/View/ConflictLineTable.h"
#include "Features/Conflict/View/ConflictTableCoordinator.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace nemora {

namespace {

constexpr int headerPadding = 8;

QToolButton* arrowButton(Qt::ArrowType arrow, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    // A click on an arrow leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(16, 12);
    return button;
}

}  // namespace

ConflictOutputView::ConflictOutputView(ConflictViewModel& viewModel, ScrollSyncState& scrollState,
                                       ScrollSyncGroup& syncGroup, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      table_(new ConflictLineTable(syncGroup, scrollState, this)),
      header_(new GlassBackground(this)),
      navigator_(new GlassBackground(header_)),
      progress_(new PlainLabel(navigator_)),
      previous_(arrowButton(Qt::UpArrow, navigator_)),
      next_(arrowButton(Qt::DownArrow, navigator_)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    connect(&table_->coordinator(), &ConflictTableCoordinator::toggleRequested, &viewModel_,
            &ConflictViewModel::dispatch);

    header_->setWindowTint();
    header_->setCornerRadius(0.0);
    auto* headerLayout = new QHBoxLayout(header_);
    headerLayout->setContentsMargins(headerPadding, headerPadding, headerPadding, headerPadding);
    headerLayout->addWidget(new PlainLabel(Localized(QStringLiteral("conflict.output.header")), header_));
    headerLayout->addStretch(1);
    headerLayout->addWidget(navigator_);

    navigator_->setWindowTint();
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    progress_->setObjectName(QStringLiteral("conflictProgress"));
    previous_->setObjectName(QStringLiteral("previousConflictButton"));
    next_->setObjectName(QStringLiteral("nextConflictButton"));
    progress_->setFont(digits);
    auto* stepper = new QVBoxLayout;
    stepper->setContentsMargins(0, 0, 0, 0);
    stepper->setSpacing(0);
    stepper->addWidget(previous_);
    stepper->addWidget(next_);
    auto* navigatorLayout = new QHBoxLayout(navigator_);
    navigatorLayout->setContentsMargins(10, 4, 10, 4);
    navigatorLayout->addWidget(progress_);
    navigatorLayout->addLayout(stepper);
    // Up is the conflict above, down the one below.
    connect(previous_, &QToolButton::clicked, this, [this] { navigate(-1); });
    connect(next_, &QToolButton::clicked, this, [this] { navigate(+1); });
    // The header is a sibling of the table, so it has to be stacked above it to stay visible.
    header_->raise();

    connect(&viewModel_, &ConflictViewModel::selectionVersionChanged, this, &ConflictOutputView::refresh);
    connect(&viewModel_, &ConflictViewModel::sessionChanged, this, &ConflictOutputView::refreshNavigator);
    refresh();
    refreshNavigator();
}

void ConflictOutputView::refresh() {
    // The header floats over the table, whose first row starts below it: the
    // caption and the counter never cover a line.
    table_->refresh(viewModel_.pane(ConflictPane::output), viewModel_.selectionVersion(), headerHeight());
}

int ConflictOutputView::headerHeight() const { return header_->sizeHint().height(); }

// Updates the counter without emitting navigated(), so a host may call it while handling that
// signal and start no loop.
void ConflictOutputView::setCurrentConflictIndex(int index) {
    if (index == currentConflictIndex_) return;
    currentConflictIndex_ = index;
    refreshNavigator();
}

void ConflictOutputView::navigate(int step) {
    const int count = static_cast<int>(viewModel_.hunks().size());
    if (count == 0) return;
    // In C++ the result of % takes the sign of the left operand, so count is added before the
    // second %. With 3 conflicts, up from 0 gives -1 and then 2; down from 2 gives 0.
    const int index = ((currentConflictIndex_ + step) % count + count) % count;
    setCurrentConflictIndex(index);
    // Sent even when the index stays the same, as with a single conflict, so a click still reaches
    // the host.
    emit navigated(index);
}

// The text and the navigator's visibility both affect the header's size hint, so the layout comes
// last. The index counts from 0 and the label from 1: index 0 of 3 conflicts is shown with the
// numbers 1 and 3.
void ConflictOutputView::refreshNavigator() {
    const auto count = static_cast<qint64>(viewModel_.hunks().size());
    navigator_->setVisible(count > 0);
    progress_->setText(Localized(QStringLiteral("conflict.output.progress"), qint64{currentConflictIndex_} + 1, count));
    layoutHeader();
}

// Uses one height for the header and the table's inset, so the first row starts exactly at the
// header's lower edge.
void ConflictOutputView::layoutHeader() {
    header_->setGeometry(0, 0, width(), headerHeight());
    table_->setContentTopInset(headerHeight());
}

void ConflictOutputView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutHeader();
}

}  // namespace nemora
