/*
 * Turns the coordinator's isPresentingClone flag into a clone sheet on the host window. A change
 * of the flag runs sync(), which opens a sheet if none is up; the sheet's finished signal clears
 * the flag again, so the next request is a new change. The form's clone action runs through the
 * coordinator, which is held weakly throughout.
 */
#include "App/Coordinator/CloneSheetPresenter.h"

#include "App/Coordinator/AppCoordinator.h"
#include "App/Coordinator/AppEnvironment.h"
#include "Features/Clone/CloneDialog.h"

#include <QUrl>

namespace nemora {

namespace {

// A free coroutine: its arguments live in its frame, not in a closure the
// form may drop while git runs.
QCoro::Task<void> cloneThrough(QPointer<AppCoordinator> coordinator, QString url, QString folder,
                               CloneView::ProgressHandler onProgress) {
    if (!coordinator) co_return;
    auto cloning = coordinator->clone(url, QUrl::fromLocalFile(folder), AnalyticsSource::button, onProgress);
    co_await std::move(cloning);
}

}  // namespace

CloneSheetPresenter::CloneSheetPresenter(AppCoordinator& coordinator, QWidget* host)
    : QObject(host), coordinator_(&coordinator), host_(host) {
    connect(&coordinator, &AppCoordinator::isPresentingCloneChanged, this, &CloneSheetPresenter::sync);
    // Catches a request made before this object was connected.
    sync();
}

CloneSheetPresenter::~CloneSheetPresenter() {
    if (sheet_) {
        // Disconnected first, so that no finished signal during the delete reaches the handler of
        // a presenter being destroyed.
        sheet_->disconnect(this);
        delete sheet_.data();
    }
}

CloneDialog* CloneSheetPresenter::sheet() const { return sheet_; }

void CloneSheetPresenter::sync() {
    // Clearing the flag does not close an open sheet; it only opens none.
    if (!coordinator_ || !coordinator_->isPresentingClone() || sheet_ || !host_) return;
    QPointer<AppCoordinator> coordinator = coordinator_;
    auto onClone = [coordinator](QString url, QString folder, CloneView::ProgressHandler onProgress) {
        return cloneThrough(coordinator, url, folder, onProgress);
    };
    auto* sheet = CloneDialog::presentSheet(host_, onClone, &coordinator_->env().authManager());
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (sheet_ != sheet) return;
        // Forgotten before the flag changes, so a new request made in response finds no sheet in
        // the way.
        sheet_ = nullptr;
        if (coordinator_) coordinator_->setIsPresentingClone(false);
    });
    sheet_ = sheet;
}

}  // namespace nemora
