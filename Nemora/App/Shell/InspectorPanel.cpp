/*
 * Shows one of three pages in a stack, chosen from the session's state. The constructor builds all
 * the pages once and then only switches between them, so a page keeps its widgets while another is
 * in front. Changes of the working-tree flag or of the selected commit both lead to showContent(),
 * which reads the session afresh instead of relying on what the signal carried.
 */
#include "App/Shell/InspectorPanel.h"

#include "App/Coordinator/RepositoryViewModels.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/SystemSymbol.h"
#include "DesignSystem/PlainLabel.h"

#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace nemora {

namespace {

constexpr int symbolSide = 28;

// The stretches above and below keep the symbol and title centred vertically at any panel height.
QWidget* emptyState(QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("inspectorEmptyState"));
    auto* layout = new QVBoxLayout(view);
    layout->addStretch();
    auto* symbol = new PlainLabel(view);
    const QColor secondary = view->palette().color(QPalette::PlaceholderText);
    // Drawn for the screen's pixel ratio: at a ratio of 2 the 28-unit symbol needs 56 device
    // pixels to stay sharp.
    symbol->setPixmap(SystemSymbol::pixmap(QStringLiteral("dot.radiowaves.right"), symbolSide, secondary,
                                           view->devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);
    auto* title = new PlainLabel(Localized(QStringLiteral("inspector.emptyState.title")), view);
    title->setObjectName(QStringLiteral("inspectorEmptyStateTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(title);
    layout->addStretch();
    return view;
}

}  // namespace

InspectorPanel::InspectorPanel(const MainViewSlots::Context& context, const MainViewSlots& views, QWidget* parent)
    : QWidget(parent), session_(context.viewModels.session()), stack_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("inspector"));
    setMinimumWidth(minimumColumnWidth);
    setMaximumWidth(maximumColumnWidth);
    auto* layout = new QVBoxLayout(this);
    // Room for the separator line on the leading edge.
    layout->setContentsMargins(1, 0, 0, 0);
    layout->addWidget(stack_);
    // The pages are created as children of the stack, which owns them from then on.
    workingTree_ = views.workingTree(context, stack_);
    emptyState_ = emptyState(stack_);
    commitDetail_ = views.commitDetail(context, stack_);
    for (QWidget* view : {workingTree_, emptyState_, commitDetail_}) stack_->addWidget(view);

    connect(&session_.uiState(), &RepositoryUIState::showWorkingTreeViewChanged, this, &InspectorPanel::showContent);
    connect(&session_.selection(), &RepositorySelectionController::selectedCommitIdChanged, this,
            &InspectorPanel::showContent);
    // The signals report changes only, so the first page has to be chosen by hand.
    showContent();
}

QWidget* InspectorPanel::currentView() const {
    return stack_->currentWidget();
}

// Sets content_ and the stack's page together, so content() and currentView() agree. With the flag
// on and a commit selected, the working tree shows; turning the flag off brings that commit up
// without a new selection.
void InspectorPanel::showContent() {
    // The working tree comes before a selected commit.
    if (session_.uiState().showWorkingTreeView()) {
        content_ = Content::workingTree;
        stack_->setCurrentWidget(workingTree_);
    } else if (!session_.selection().selectedCommitId()) {
        content_ = Content::emptyState;
        stack_->setCurrentWidget(emptyState_);
    } else {
        content_ = Content::commitDetail;
        stack_->setCurrentWidget(commitDetail_);
    }
}

// Fills the one-pixel strip that the layout's left margin keeps free of the stack. The text colour
// at 12% opacity lets the line follow light and dark palettes.
void InspectorPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor separator = palette().color(QPalette::WindowText);
    separator.setAlphaF(0.12f);
    painter.fillRect(QRect(0, 0, 1, height()), separator);
}

}  // namespace nemora
