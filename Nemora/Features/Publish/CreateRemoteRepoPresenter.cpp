/*
 * Opens and closes the publish sheet to match a flag in the session's UI state. sync() reads the
 * flag at construction and after each change, and calls open() or close(). When the user closes
 * the sheet, its finished handler forgets it and lowers the flag; when the flag closes it, close()
 * forgets it first, so the handler has nothing left to do. The form's create callback leads to the
 * session's actions.
 */
#include "Features/Publish/CreateRemoteRepoPresenter.h"

#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Services/Hosting/GitHubAuthManager.h"
#include "Features/Publish/CreateRemoteRepoView.h"

#include <QDialog>
#include <QVBoxLayout>

namespace nemora {

CreateRemoteRepoPresenter::CreateRemoteRepoPresenter(RepositorySession& session, QWidget* host,
                                                     std::function<QString()> defaultName,
                                                     GitHubAuthManager* authManager)
    : QObject(host),
      session_(&session),
      host_(host),
      defaultName_(std::move(defaultName)),
      authManager_(authManager) {
    connect(&session.uiState(), &RepositoryUIState::showCreateRemoteRepoChanged, this,
            &CreateRemoteRepoPresenter::sync);
    // The flag may already be set before the connection exists.
    sync();
}

CreateRemoteRepoPresenter::~CreateRemoteRepoPresenter() {
    if (sheet_) {
        // Cut off first, so the finished handler cannot run on a presenter that is being
        // destroyed.
        sheet_->disconnect(this);
        delete sheet_.data();
    }
}

QDialog* CreateRemoteRepoPresenter::sheet() const { return sheet_; }

CreateRemoteRepoView* CreateRemoteRepoPresenter::form() const { return form_; }

void CreateRemoteRepoPresenter::sync() {
    if (session_ && session_->uiState().showCreateRemoteRepo()) {
        open();
    } else {
        close();
    }
}

void CreateRemoteRepoPresenter::open() {
    // A repeated request keeps the open sheet and what was typed in it.
    if (sheet_ || !host_) return;
    auto* sheet = new QDialog(host_);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The form lives in the sheet, which this presenter deletes with itself.
    auto onCreate = [this](QString name, bool isPrivate) { return createAndPush(name, isPrivate); };
    auto* form = new CreateRemoteRepoView(defaultName_ ? defaultName_() : QString(), onCreate, sheet,
                                          session_->clock());
    if (authManager_) form->followProvider(*authManager_);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
    connect(form, &CreateRemoteRepoView::dismissRequested, sheet, &QDialog::reject);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // Fails when close() has already cleared `sheet_`, and the flag is then left alone.
        if (sheet_ != sheet) return;
        sheet_ = nullptr;
        form_ = nullptr;
        if (session_) session_->uiState().setShowCreateRemoteRepo(false);
    });
    // Set before the sheet opens, so that the finished handler recognizes it.
    sheet_ = sheet;
    form_ = form;
    sheet->open();
}

void CreateRemoteRepoPresenter::close() {
    if (!sheet_) return;
    QPointer<QDialog> sheet = sheet_;
    // Cleared before reject(), because reject() emits finished while it runs.
    sheet_ = nullptr;
    form_ = nullptr;
    sheet->reject();
}

QCoro::Task<bool> CreateRemoteRepoPresenter::createAndPush(QString name, bool isPrivate) {
    // With the session gone, false sends the form back to editing.
    if (!session_) co_return false;
    auto publishing = session_->actions().createAndPush(name, isPrivate, AnalyticsSource::button);
    co_return co_await std::move(publishing);
}

}  // namespace nemora
