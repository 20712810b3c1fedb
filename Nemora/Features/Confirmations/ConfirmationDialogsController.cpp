/*
 * Keeps up to four confirmation dialogs in step with the state that asks for them: the pending
 * action in the store and three flags in the session's UI state. Each sync method closes its
 * dialog when the question is gone and opens it when the question is there, the host is visible
 * and the store grants this controller the claim. An answer clears the question, releases the
 * claim and, if confirmed, starts the git action detached. Releasing makes the store signal the
 * controllers, so another host can take up a question still open. Closing from code sets
 * `closingQuietly_`, so that it does not count as an answer.
 */
#include "Features/Confirmations/ConfirmationDialogsController.h"

#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/StashManager.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/LifetimeGuard.h"
#include "Core/Utilities/VisibleText.h"
#include "DesignSystem/ConfirmationDialog.h"
#include "DesignSystem/PlainMessageBox.h"

#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace nemora {

namespace {

// Discards the result so the task fits a runner of void tasks; an exception still passes through
// the co_await.
QCoro::Task<void> dropResult(QCoro::Task<bool> task) { co_await std::move(task); }

}  // namespace

ConfirmationDialogsController::ConfirmationDialogsController(PendingConfirmationStore& store,
                                                             RepositorySession& session, QWidget* host,
                                                             std::function<void()> onFinished)
    : QObject(host), store_(&store), session_(&session), host_(host), onFinished_(std::move(onFinished)) {
    connect(&store, &PendingConfirmationStore::valueChanged, this, &ConfirmationDialogsController::syncPending);
    // A freed claim concerns one dialog, so only that one is synced again.
    connect(&store, &PendingConfirmationStore::presenterReleased, this, [this](Dialog dialog) {
        switch (dialog) {
        case Dialog::pendingAction: syncPending(); break;
        case Dialog::forcePush: syncForcePush(); break;
        case Dialog::forceAbortMerge: syncForceAbortMerge(); break;
        case Dialog::pullRejected: syncPullRejected(); break;
        }
    });
    auto& uiState = session.uiState();
    connect(&uiState, &RepositoryUIState::showForcePushChanged, this, &ConfirmationDialogsController::syncForcePush);
    connect(&uiState, &RepositoryUIState::showForceAbortMergeChanged, this,
            &ConfirmationDialogsController::syncForceAbortMerge);
    connect(&uiState, &RepositoryUIState::showPullRejectedChanged, this,
            &ConfirmationDialogsController::syncPullRejected);
    connect(&uiState, &RepositoryUIState::carryRequestChanged, this,
            &ConfirmationDialogsController::takeCarryRequest);
    connect(&uiState, &RepositoryUIState::abortQuestionChanged, this,
            &ConfirmationDialogsController::takeAbortQuestion);
    if (host) host->installEventFilter(this);
    // Requests raised before the connections above existed sent no signal here, so they are
    // fetched once by hand. They go into the store before syncAll looks at it.
    takeCarryRequest();
    takeAbortQuestion();
    syncAll();
}

// Moves a request from the UI state into the store, where it becomes an ordinary pending
// confirmation. Clearing it afterwards means it is asked once; a signal from the clearing comes
// back here, finds no request and returns.
void ConfirmationDialogsController::takeCarryRequest() {
    if (!store_ || !session_) return;
    auto& uiState = session_->uiState();
    const std::optional<CarryRequest> request = uiState.carryRequest();
    if (!request) return;
    store_->pend(PendingConfirmationAction::CarryChanges{*request});
    uiState.setCarryRequest(std::nullopt);
}

// Works like takeCarryRequest. An empty list is still a question; only an unset optional means
// there is none.
void ConfirmationDialogsController::takeAbortQuestion() {
    if (!store_ || !session_) return;
    auto& uiState = session_->uiState();
    std::optional<std::vector<std::string>> resolved = uiState.abortQuestion();
    if (!resolved) return;
    store_->pend(PendingConfirmationAction::AbortOperation{std::move(*resolved)});
    uiState.setAbortQuestion(std::nullopt);
}

ConfirmationDialogsController::~ConfirmationDialogsController() {
    // The dialogs call back into this object when they close.
    closingQuietly_ = true;
    // Deleting a null pointer does nothing, so dialogs that were never opened or are already gone
    // need no check.
    delete pending_.data();
    delete forcePush_.data();
    delete forceAbortMerge_.data();
    delete pullRejected_.data();
    if (!store_) return;
    // Heard by the other hosts, which may now ask in this one's place.
    disconnect(store_, nullptr, this, nullptr);
    // Released for every kind, whether or not this controller had a dialog of it open.
    for (const Dialog dialog : {Dialog::pendingAction, Dialog::forcePush, Dialog::forceAbortMerge, Dialog::pullRejected}) {
        store_->release(dialog, this);
    }
}

bool ConfirmationDialogsController::eventFilter(QObject* watched, QEvent* event) {
    // What was raised while the host was off screen is asked once it shows.
    if (watched == host_ && event->type() == QEvent::Show) syncAll();
    return QObject::eventFilter(watched, event);
}

// None when there is no pending action, or when the action has no question to ask, as with a
// create case.
std::optional<ConfirmationDialogContent> ConfirmationDialogsController::pendingConfirmation() const {
    if (!store_ || !session_) return std::nullopt;
    const auto& value = store_->value();
    if (!value) return std::nullopt;
    // A drop names the stash by its message, as the rows show it.
    std::optional<std::string> stashMessage;
    if (const auto* drop = std::get_if<PendingConfirmationAction::DropStash>(&value->value)) {
        // If the stash is no longer in the list the message stays unset, and the action words its
        // question without it.
        for (const kelvane::Stash& stash : session_->context().stashManager().stashes()) {
            if (stash.id() == drop->id) stashMessage = stash.message;
        }
    }
    return value->confirmation(stashMessage);
}

bool ConfirmationDialogsController::canPresent() const {
    // isVisible is also false when a parent of the host is hidden. The question then stays in the
    // state until the host's show event.
    return store_ && session_ && host_ && host_->isVisible();
}

void ConfirmationDialogsController::syncAll() {
    syncPending();
    syncForcePush();
    syncForceAbortMerge();
    syncPullRejected();
}

// May be called at any time and any number of times: it closes, updates or opens the dialog
// according to what the store holds now.
void ConfirmationDialogsController::syncPending() {
    const auto content = pendingConfirmation();
    if (!content) {
        // Cleared by another host, or replaced by a create case: no answer.
        closeQuietly(pending_, Dialog::pendingAction);
        return;
    }
    if (pending_) {
        // A replaced action keeps the dialog and shows the new question.
        apply(*pending_, *content);
        return;
    }
    // Visibility is tested first, so a hidden host never holds a claim that would keep a visible
    // one from asking.
    if (!canPresent() || !store_->claim(Dialog::pendingAction, this)) return;
    // These texts are placeholders; apply sets the real ones before the dialog opens.
    pending_ = new ConfirmationDialog(
        QStringLiteral("global.confirmDialog.areYouSure"), std::nullopt, QStringLiteral("global.yes"),
        [this] { confirmPending(); }, [this] { cancelPending(); }, host_);
    pending_->setObjectName(QStringLiteral("pendingConfirmation"));
    apply(*pending_, *content);
    pending_->open();
}

void ConfirmationDialogsController::confirmPending() {
    if (closingQuietly_ || !store_) return;
    // The dialog is closing by itself. Forgetting it first means that clearing the store below,
    // which calls syncPending, finds no dialog to close.
    pending_ = nullptr;
    // What the dialog shows at the click is what runs.
    const auto value = store_->value();
    if (value && session_) {
        startDetached(session_, performThenFinish(*value),
                      [reporter = &session_->errorReporter()](std::exception_ptr error) { reporter->showAlert(error); });
    }
    // Cleared at once, and before another host may take the dialog over.
    store_->setValue(std::nullopt);
    store_->release(Dialog::pendingAction, this);
}

// Takes the action by value so that it lives in the coroutine's frame across the wait. If the
// action throws, the coroutine ends there and `onFinished_` is not called.
QCoro::Task<void> ConfirmationDialogsController::performThenFinish(PendingConfirmationAction action) {
    // Tells after the wait whether this controller still exists; members must not be touched
    // before it is asked.
    LifetimeGuard guard(this);
    if (session_) {
        auto performing = action.perform(session_->actions());
        co_await std::move(performing);
    }
    // A host that went away meanwhile has nothing left to release.
    if (!guard || !onFinished_) co_return;
    // A copy: finishing may release this controller.
    const std::function<void()> onFinished = onFinished_;
    onFinished();
}

void ConfirmationDialogsController::cancelPending() {
    if (closingQuietly_ || !store_) return;
    pending_ = nullptr;
    // Cancel, Escape and closing the window all end here, once.
    const bool wasPending = store_->value().has_value();
    store_->setValue(std::nullopt);
    store_->release(Dialog::pendingAction, this);
    if (wasPending && onFinished_) onFinished_();
}

// Follows the flag in the UI state: lowering it closes the dialog without an answer, raising it
// opens one.
void ConfirmationDialogsController::syncForcePush() {
    const bool wanted = session_ && session_->uiState().showForcePush();
    if (!wanted) {
        closeQuietly(forcePush_, Dialog::forcePush);
        return;
    }
    // An open dialog is left as it is, since its texts are fixed.
    if (forcePush_ || !canPresent() || !store_->claim(Dialog::forcePush, this)) return;
    forcePush_ = new ConfirmationDialog(
        QStringLiteral("confirmDialog.forcePush.title"), QStringLiteral("confirmDialog.forcePush.message"),
        QStringLiteral("confirmDialog.forcePush.confirm"),
        [this] {
            // Set while closeQuietly or the destructor takes the dialog away, which is not an
            // answer.
            if (closingQuietly_) return;
            // Lowers the flag and releases the claim before the push starts, so a flag raised
            // later by the push's outcome is not wiped out here.
            finished(Dialog::forcePush);
            runDetached(session_->actions().forcePush(AnalyticsSource::button));
        },
        [this] {
            if (!closingQuietly_) finished(Dialog::forcePush);
        },
        host_);
    forcePush_->setObjectName(QStringLiteral("forcePushConfirmation"));
    forcePush_->open();
}

// Same course as syncForcePush, with its own flag, claim and action.
void ConfirmationDialogsController::syncForceAbortMerge() {
    const bool wanted = session_ && session_->uiState().showForceAbortMerge();
    if (!wanted) {
        closeQuietly(forceAbortMerge_, Dialog::forceAbortMerge);
        return;
    }
    if (forceAbortMerge_ || !canPresent() || !store_->claim(Dialog::forceAbortMerge, this)) return;
    forceAbortMerge_ = new ConfirmationDialog(
        QStringLiteral("confirmDialog.forceAbortMerge.title"), QStringLiteral("confirmDialog.forceAbortMerge.message"),
        QStringLiteral("confirmDialog.forceAbortMerge.confirm"),
        [this] {
            if (closingQuietly_) return;
            // As with the force push, the question is settled before the action starts.
            finished(Dialog::forceAbortMerge);
            runDetached(session_->actions().forceAbortMerge(AnalyticsSource::button));
        },
        [this] {
            if (!closingQuietly_) finished(Dialog::forceAbortMerge);
        },
        host_);
    forceAbortMerge_->setObjectName(QStringLiteral("forceAbortMergeConfirmation"));
    forceAbortMerge_->open();
}

// Asks with several answers, so it uses a message box and reads the clicked button instead of
// taking two callbacks.
void ConfirmationDialogsController::syncPullRejected() {
    const bool wanted = session_ && session_->uiState().showPullRejected();
    if (!wanted) {
        closeQuietly(pullRejected_, Dialog::pullRejected);
        return;
    }
    if (pullRejected_ || !canPresent() || !store_->claim(Dialog::pullRejected, this)) return;
    auto* box = makePullRejectedBox(host_);
    box->setObjectName(QStringLiteral("pullRejectedQuestion"));
    QAbstractButton* rebase = nullptr;
    QAbstractButton* merge = nullptr;
    QAbstractButton* reset = nullptr;
    // Rebase and merge share the accept role and can only be told apart by their text; the reset
    // button is the one with the destructive role.
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == Localized(QStringLiteral("confirmDialog.pullRejected.rebase"))) rebase = button;
        if (button->text() == Localized(QStringLiteral("confirmDialog.pullRejected.merge"))) merge = button;
        if (box->buttonRole(button) == QMessageBox::DestructiveRole) reset = button;
    }
    // Every answer acts on the branch the question was asked about, not on
    // one checked out elsewhere while it was open.
    const std::optional<std::string> askedBranch = session_->context().currentBranchName();
    // Every way of closing the box arrives here. Cancel and Escape match none of the three
    // buttons, so the question is settled and nothing runs.
    connect(box, &QDialog::finished, this, [this, box, rebase, merge, reset, askedBranch] {
        if (closingQuietly_) return;
        // Lowers the flag first, also when the answer was to cancel; otherwise the question would
        // still be wanted and the next sync would open it again.
        finished(Dialog::pullRejected);
        auto* clicked = box->clickedButton();
        if (!session_) return;
        auto& actions = session_->actions();
        if (clicked == rebase) {
            runDetached(actions.pullRebase(askedBranch, AnalyticsSource::button));
        } else if (clicked == merge) {
            runDetached(actions.pullMerge(askedBranch, AnalyticsSource::button));
        } else if (clicked == reset) {
            runDetached(actions.pullResetToRemote(askedBranch, AnalyticsSource::button));
        }
    });
    pullRejected_ = box;
    box->open();
}

// Builds the box without opening or connecting it; the caller does both.
QMessageBox* ConfirmationDialogsController::makePullRejectedBox(QWidget* parent) {
    auto* box = new PlainMessageBox(parent);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(Localized(QStringLiteral("confirmDialog.pullRejected.title")));
    box->setText(Localized(QStringLiteral("confirmDialog.pullRejected.title")));
    box->setInformativeText(Localized(QStringLiteral("confirmDialog.pullRejected.message")));
    box->addButton(Localized(QStringLiteral("confirmDialog.pullRejected.rebase")), QMessageBox::AcceptRole);
    box->addButton(Localized(QStringLiteral("confirmDialog.pullRejected.merge")), QMessageBox::AcceptRole);
    box->addButton(Localized(QStringLiteral("confirmDialog.pullRejected.resetToRemote")), QMessageBox::DestructiveRole);
    auto* cancel = box->addButton(Localized(QStringLiteral("global.cancel")), QMessageBox::RejectRole);
    // Return and Escape both cancel, so no key pressed by reflex changes the branch.
    box->setDefaultButton(static_cast<QPushButton*>(cancel));
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    // The box deletes itself once closed, so after an answer the controller only drops its
    // pointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

// Closes a dialog without treating it as an answer. The pointer is cleared before close(), since
// closing calls the dialog's handlers at once, and the flag makes them return early. The release
// comes last, when the dialog is gone and another host may open its own. Without a dialog nothing
// is released.
template <typename Box>
void ConfirmationDialogsController::closeQuietly(QPointer<Box>& dialog, Dialog kind) {
    if (!dialog) return;
    Box* closing = dialog;
    dialog = nullptr;
    closingQuietly_ = true;
    closing->close();
    closingQuietly_ = false;
    if (store_) store_->release(kind, this);
}

// Settles an answered question. The pointer is cleared before the flag, because changing the flag
// calls the matching sync method, which would otherwise try to close the dialog that is just
// closing. The claim is released last: with the flag still up, another host would ask the same
// question again.
void ConfirmationDialogsController::finished(Dialog kind) {
    switch (kind) {
    case Dialog::pendingAction: pending_ = nullptr; break;
    case Dialog::forcePush:
        forcePush_ = nullptr;
        if (session_) session_->uiState().setShowForcePush(false);
        break;
    case Dialog::forceAbortMerge:
        forceAbortMerge_ = nullptr;
        if (session_) session_->uiState().setShowForceAbortMerge(false);
        break;
    case Dialog::pullRejected:
        pullRejected_ = nullptr;
        if (session_) session_->uiState().setShowPullRejected(false);
        break;
    }
    if (store_) store_->release(kind, this);
}

// Runs an action nobody waits for. A result of false is dropped here; only an exception leads to
// an alert.
void ConfirmationDialogsController::runDetached(QCoro::Task<bool> task) {
    startDetached(session_, dropResult(std::move(task)),
                  [reporter = &session_->errorReporter()](std::exception_ptr error) { reporter->showAlert(error); });
}

// Also used on a dialog already open, so each text is set every time: a new question without a
// message must clear the old one's.
void ConfirmationDialogsController::apply(ConfirmationDialog& dialog, const ConfirmationDialogContent& content) {
    // Texts may contain names from the repository, so they pass through visibleText; only the
    // message keeps its line breaks.
    dialog.setText(visibleText(content.title.content));
    dialog.setInformativeText(content.message ? visibleText(content.message->content, LineBreaks::keep) : QString());
    dialog.confirmButton()->setText(content.confirmTitle.content);
}

}  // namespace nemora
