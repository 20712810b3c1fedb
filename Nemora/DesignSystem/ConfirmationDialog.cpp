/*
 * Builds a warning box with two buttons and turns its finished signal into one of two callbacks.
 * ask() returns at once and the answer arrives later through a callback. The dialog deletes itself
 * after closing, so the returned pointer must not be kept beyond that.
 */
#include "DesignSystem/ConfirmationDialog.h"

#include "Core/Utilities/Localized.h"

#include <QPushButton>

namespace nemora {

ConfirmationDialog::ConfirmationDialog(const QString& titleKey, const std::optional<QString>& messageKey,
                                       const QString& confirmTitleKey, std::function<void()> onConfirm,
                                       std::function<void()> onCancel, QWidget* parent)
    : PlainMessageBox(parent) {
    setIcon(QMessageBox::Warning);
    setText(Localized(titleKey));
    if (messageKey) setInformativeText(Localized(*messageKey));
    confirm_ = addButton(Localized(confirmTitleKey), QMessageBox::AcceptRole);
    cancel_ = addButton(Localized(QStringLiteral("global.cancel")), QMessageBox::RejectRole);
    // Return therefore cancels unless the user moves to the confirm button.
    setDefaultButton(static_cast<QPushButton*>(cancel_));
    setEscapeButton(cancel_);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    // An answer that closes this dialog finishes it again: only the first counts.
    connect(this, &QDialog::finished, this,
            [this, answered = false, onConfirm = std::move(onConfirm), onCancel = std::move(onCancel)]() mutable {
                if (answered) return;
                // Set before the callback runs, because the callback itself may close the dialog
                // and bring the signal back here.
                answered = true;
                if (clickedButton() == confirm_) {
                    // Called without a check, so `onConfirm` must hold a function; an empty
                    // `onCancel` is simply skipped.
                    onConfirm();
                } else if (onCancel) {
                    onCancel();
                }
            });
}

ConfirmationDialog* ConfirmationDialog::ask(QWidget* parent, const QString& titleKey,
                                            const std::optional<QString>& messageKey, const QString& confirmTitleKey,
                                            std::function<void()> onConfirm, std::function<void()> onCancel) {
    auto* dialog = new ConfirmationDialog(titleKey, messageKey, confirmTitleKey, std::move(onConfirm),
                                          std::move(onCancel), parent);
    dialog->open();
    return dialog;
}

}  // namespace nemora
