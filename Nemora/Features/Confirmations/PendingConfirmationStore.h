#pragma once

#include "Features/Confirmations/PendingConfirmationAction.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <cstddef>
#include <optional>

namespace nemora {

// The main window's one pending action, shared by every menu that stores one
// and every host that presents it. A newer value replaces a pending one.
// Hosts over the same store also share who shows each dialog, so a window
// never stacks two dialogs asking the same thing. GUI thread.
class PendingConfirmationStore : public QObject {
    Q_OBJECT

public:
    // The dialogs that hosts take turns to show.
    enum class Dialog { pendingAction, forcePush, forceAbortMerge, pullRejected };

    explicit PendingConfirmationStore(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<PendingConfirmationAction>& value() const { return value_; }
    void setValue(std::optional<PendingConfirmationAction> value);
    // Stores `action`, replacing whatever was pending.
    void pend(PendingConfirmationAction action);

    // True while a create case waits for the create form. Writing false
    // clears whatever is pending (the form was closed); true changes nothing.
    bool isPresentingCreateRef() const;
    void setPresentingCreateRef(bool presenting);

    // The host that shows `dialog`, if any. A claim is refused while another
    // live host holds it; a destroyed host's claim lapses.
    bool claim(Dialog dialog, QObject* host);
    void release(Dialog dialog, QObject* host);
    QObject* presenter(Dialog dialog) const { return presenters_[static_cast<std::size_t>(dialog)]; }

signals:
    void valueChanged();
    // A dialog is free for another host to show.
    void presenterReleased(PendingConfirmationStore::Dialog dialog);

private:
    std::optional<PendingConfirmationAction> value_;
    std::array<QPointer<QObject>, 4> presenters_;
    std::array<QMetaObject::Connection, 4> watches_;
};

}  // namespace nemora
