#pragma once

#include "Features/Confirmations/ConfirmationDialogContent.h"
#include "Features/Confirmations/PendingConfirmationStore.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>

class QMessageBox;
class QWidget;

namespace nemora {

class ConfirmationDialog;
class RepositorySession;

// Shows, over one host view, the dialog of the store's pending action and the
// three questions the session raises after a failed push, merge abort or
// pull; runs what the user chose through the session's actions. Every dialog
// is window-modal and opened without blocking. Several hosts may share one
// store: one of them shows a dialog at a time, and `onFinished` is called once
// per pending action, by the host whose dialog was answered or dismissed (after
// git returned, for a confirmation). A child of `host`; GUI thread.
class ConfirmationDialogsController : public QObject {
    Q_OBJECT

public:
    ConfirmationDialogsController(PendingConfirmationStore& store, RepositorySession& session, QWidget* host,
                                  std::function<void()> onFinished = {});
    ~ConfirmationDialogsController() override;

    // The question after a rejected pull: rebase, merge, reset (destructive),
    // cancel, in that order; window-modal, deleted when closed.
    static QMessageBox* makePullRejectedBox(QWidget* parent);
    // Puts a pending action's texts on a dialog.
    static void apply(ConfirmationDialog& dialog, const ConfirmationDialogContent& content);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Dialog = PendingConfirmationStore::Dialog;

    std::optional<ConfirmationDialogContent> pendingConfirmation() const;
    bool canPresent() const;
    void syncAll();
    void syncPending();
    void syncForcePush();
    void syncForceAbortMerge();
    void syncPullRejected();
    // A switch the changes' clash stopped is asked through the shared
    // pending confirmation.
    void takeCarryRequest();
    // So is an abort that would throw away resolved files.
    void takeAbortQuestion();

    void confirmPending();
    // Runs on when this controller goes meanwhile (the session owns the
    // task); only the finish is left out then.
    QCoro::Task<void> performThenFinish(PendingConfirmationAction action);
    void cancelPending();
    // Closes a dialog whose question went away, without answering it.
    template <typename Box>
    void closeQuietly(QPointer<Box>& dialog, Dialog kind);
    void finished(Dialog kind);
    void runDetached(QCoro::Task<bool> task);

    QPointer<PendingConfirmationStore> store_;
    QPointer<RepositorySession> session_;
    QPointer<QWidget> host_;
    std::function<void()> onFinished_;
    QPointer<ConfirmationDialog> pending_;
    QPointer<ConfirmationDialog> forcePush_;
    QPointer<ConfirmationDialog> forceAbortMerge_;
    QPointer<QMessageBox> pullRejected_;
    bool closingQuietly_ = false;
};

}  // namespace nemora
