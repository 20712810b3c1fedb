#pragma once

#include "DesignSystem/PlainMessageBox.h"
#include <QString>

#include <functional>
#include <optional>

namespace nemora {

// Asks before a destructive action: the title, the message when there is
// one, a confirm button and "Cancel". Confirming runs `onConfirm`; any other
// way out (Cancel, Escape, closing) runs `onCancel`. Texts are localisation
// keys. Window-modal; deletes itself when done.
class ConfirmationDialog : public PlainMessageBox {
    Q_OBJECT

public:
    ConfirmationDialog(const QString& titleKey, const std::optional<QString>& messageKey, const QString& confirmTitleKey,
                       std::function<void()> onConfirm, std::function<void()> onCancel = [] {},
                       QWidget* parent = nullptr);

    // Makes the dialog and opens it over `parent`.
    static ConfirmationDialog* ask(QWidget* parent, const QString& titleKey, const std::optional<QString>& messageKey,
                                   const QString& confirmTitleKey, std::function<void()> onConfirm,
                                   std::function<void()> onCancel = [] {});

    QAbstractButton* confirmButton() const { return confirm_; }
    QAbstractButton* cancelButton() const { return cancel_; }

private:
    QAbstractButton* confirm_;
    QAbstractButton* cancel_;
};

}  // namespace nemora
