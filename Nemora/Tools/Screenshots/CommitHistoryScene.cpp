/*
 * Puts a live commit list for one repository into a plain widget and can open the branch popover
 * on it. The services come first, then the session, which is loaded before the view model and the
 * view are built on it; the destructor takes that chain down from the view. openPopover() walks
 * the rows of the finished view and plays a pointer move over a chip, so it needs real row
 * geometry.
 */
#include "Tools/Screenshots/CommitHistoryScene.h"
#include "Tools/Screenshots/SceneLoading.h"
#include "Tools/Screenshots/SignedOutHosting.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Services/Analytics/NoopAnalyticsReporter.h"
#include "Core/Services/Analytics/NoopCrashReporter.h"
#include "Core/Services/ErrorPresenter.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "Core/Utilities/DetachedTask.h"
#include "Features/CommitList/BranchChipCell.h"
#include "Features/CommitList/BranchPopoverController.h"
#include "Features/CommitList/CommitListView.h"
#include "Features/CommitList/CommitListViewModel.h"
#include "Features/CommitList/CommitTableModel.h"
#include "Features/CommitList/CommitTableView.h"
#include "Features/Confirmations/PendingConfirmationStore.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <stdexcept>

namespace nemora {

CommitHistoryScene::CommitHistoryScene(const QString& repositoryPath, QWidget* parent)
    : QWidget(parent), auth_(std::make_unique<SignedOutHosting>()), crashes_(std::make_unique<NoopCrashReporter>()), errors_(std::make_unique<ErrorPresenter>()),
      defaults_(std::make_unique<UserDefaults>(scratch_.filePath(QStringLiteral("defaults.json")))),
      settings_(std::make_unique<AppSettings>(*defaults_)), pending_(std::make_unique<PendingConfirmationStore>()) {
    // Set before the view is built, so avatars are off from its first row. The settings rest on
    // defaults.json in the scratch folder.
    settings_->setShowAuthorAvatars(false);
    if (!analytics_) analytics_ = std::make_unique<NoopAnalyticsReporter>();
    session_ = std::make_unique<RepositorySession>(
        std::make_unique<RepositoryContext>(repositoryPath.toStdString(), *auth_, *crashes_), *errors_, *analytics_,
        *crashes_, [] {});
    loadForScene(session_->context(), 500);

    model_ = std::make_unique<CommitListViewModel>(*session_);
    view_ = new CommitListView(*model_, *pending_, *settings_, nullptr, Clock::steady(), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    resize(1000, 420);
}

CommitHistoryScene::~CommitHistoryScene() {
    // As a child widget the view would otherwise be deleted by ~QWidget, which runs after the
    // members are gone. Deleting it here ends it while the model, the settings and the pending
    // store still live; the model then goes before its session.
    delete view_;
    model_.reset();
    if (session_) session_->shutdown();
}

void CommitHistoryScene::openPopover() {
    CommitTableView& table = view_->table();
    for (int row = 0; row < view_->tableModel().rowCount(); ++row) {
        const BranchChipCell cell = table.chipCellAt(row);
        // Rows with no chip or a single one are passed over; the first with two or more is used.
        if (cell.filteredChips.size() < 2) continue;
        // The pointer comes to rest on the chip, as when the user opens it;
        // anywhere else the popover would close as the pointer left it.
        const QPoint point = cell.chipRect.center();
        const QPoint global = table.viewport()->mapToGlobal(point);
        QCursor::setPos(global);
        // Sent straight to the viewport, so it has been handled when sendEvent() returns and the
        // popover state can be checked at once. The move that setPos() causes would wait for the
        // event loop.
        QMouseEvent move(QEvent::MouseMove, QPointF(point), QPointF(global), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table.viewport(), &move);
        if (!model_->popover().state()) throw std::runtime_error("the branch popover did not open");
        return;
    }
    throw std::runtime_error("no commit shows several branch chips");
}

}  // namespace nemora
