/*
 * Holds the one pending action and announces its changes, and grants each dialog to one host at a
 * time. A host claims a dialog before showing it and releases it afterwards; presenterReleased
 * then tells the others they may try.
 */
#include "Features/Confirmations/PendingConfirmationStore.h"

#include "Core/Utilities/Observable.h"

namespace nemora {

void PendingConfirmationStore::setValue(std::optional<PendingConfirmationAction> value) {
    if (assignIfChanged(value_, std::move(value))) emit valueChanged();
}

void PendingConfirmationStore::pend(PendingConfirmationAction action) {
    // Pending an equal action again emits nothing.
    if (value_ && *value_ == action) return;
    value_.emplace(std::move(action));
    emit valueChanged();
}

bool PendingConfirmationStore::isPresentingCreateRef() const { return value_ && value_->isCreateRef(); }

void PendingConfirmationStore::setPresentingCreateRef(bool presenting) {
    if (!presenting) setValue(std::nullopt);
}

bool PendingConfirmationStore::claim(Dialog dialog, QObject* host) {
    auto& presenter = presenters_[static_cast<std::size_t>(dialog)];
    // The holder may claim again and gets true, without a second watch.
    if (presenter && presenter != host) return false;
    if (!presenter) {
        presenter = host;
        // A host destroyed while showing the dialog frees it for the others.
        watches_[static_cast<std::size_t>(dialog)] = connect(host, &QObject::destroyed, this, [this, dialog] {
            // QPointers are cleared before destroyed() is emitted, so null means the dead host
            // still held the claim.
            if (!presenters_[static_cast<std::size_t>(dialog)]) emit presenterReleased(dialog);
        });
    }
    return true;
}

void PendingConfirmationStore::release(Dialog dialog, QObject* host) {
    auto& presenter = presenters_[static_cast<std::size_t>(dialog)];
    if (presenter != host) return;
    // Otherwise this host's later death could announce a dialog it no longer holds.
    disconnect(watches_[static_cast<std::size_t>(dialog)]);
    presenter = nullptr;
    emit presenterReleased(dialog);
}

}  // namespace nemora
