/*
 * Asks what to do with a file that one side or both deleted, and answers through one of four
 * callbacks when it closes. The constructor checks the callbacks, sets up text and buttons and
 * ties the answer to the dialog's finished signal, so every way of closing goes through one
 * handler. Callers normally use ask, which shows the dialog without waiting for the answer.
 */
#include "Features/Conflict/DeleteConflict/DeleteConflictDialog.h"

#include "Core/Utilities/VisibleText.h"

#include <QPushButton>
#include <QStringList>

#include <stdexcept>

namespace nemora {

// Gives the last part of the path: "src/ui/main.cpp" becomes "main.cpp", and "src/ui/" becomes
// "ui" because empty parts are skipped. Without a file, or with a path of slashes only, the word
// "file" stands in.
QString DeleteConflictDialog::fileName(const std::optional<GitFile>& file) {
    if (!file) return QStringLiteral("file");
    const QStringList parts = QString::fromStdString(file->path()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QStringLiteral("file") : visibleText(parts.last());
}

// A content conflict has no text here, and the constructor then leaves the informative text out.
std::optional<TextKey> DeleteConflictDialog::message(const std::optional<GitFile>& file, ConflictKind kind) {
    switch (kind) {
    case ConflictKind::content: return std::nullopt;
    case ConflictKind::deletedByUs:
        return LocalizedKey(QStringLiteral("confirmDialog.deleteModifyConflict.deletedByUs"), fileName(file));
    case ConflictKind::deletedByThem:
        return LocalizedKey(QStringLiteral("confirmDialog.deleteModifyConflict.deletedByThem"), fileName(file));
    case ConflictKind::bothDeleted:
        return LocalizedKey(QStringLiteral("confirmDialog.deleteModifyConflict.bothDeleted"), fileName(file));
    }
    return std::nullopt;
}

DeleteConflictDialog::DeleteConflictDialog(const std::optional<GitFile>& file, ConflictKind kind,
                                           Callbacks callbacks, QWidget* parent)
    : PlainMessageBox(parent) {
    // Calling an empty std::function throws, so a missing callback is refused here rather than
    // when the user has already answered.
    if (!callbacks.onKeep || !callbacks.onDelete || !callbacks.onKeepBase || !callbacks.onCancel) {
        throw std::invalid_argument("DeleteConflictDialog needs all four callbacks");
    }
    setIcon(QMessageBox::Warning);
    setWindowTitle(Localized(QStringLiteral("confirmDialog.deleteModifyConflict.title")));
    setText(Localized(QStringLiteral("confirmDialog.deleteModifyConflict.title")));
    if (const auto text = message(file, kind)) setInformativeText(text->content);
    keep_ = addButton(Localized(QStringLiteral("confirmDialog.deleteModifyConflict.keepModified")),
                      QMessageBox::ActionRole);
    keep_->setObjectName(QStringLiteral("keepButton"));
    delete_ = addButton(Localized(QStringLiteral("confirmDialog.deleteModifyConflict.deleteFile")),
                        QMessageBox::DestructiveRole);
    delete_->setObjectName(QStringLiteral("deleteButton"));
    keepBase_ =
        addButton(Localized(QStringLiteral("confirmDialog.deleteModifyConflict.keepBase")), QMessageBox::ActionRole);
    keepBase_->setObjectName(QStringLiteral("keepBaseButton"));
    cancel_ = addButton(Localized(QStringLiteral("global.cancel")), QMessageBox::RejectRole);
    // Return must never delete a file by accident.
    setDefaultButton(static_cast<QPushButton*>(cancel_));
    // Escape and the window's close button now count as a click on cancel.
    setEscapeButton(cancel_);
    setWindowModality(Qt::WindowModal);
    // The dialog deletes itself after closing, so the callbacks are moved into the handler below
    // and live exactly as long as its connection.
    setAttribute(Qt::WA_DeleteOnClose);
    connect(this, &QDialog::finished, this, [this, callbacks = std::move(callbacks)] {
        const QAbstractButton* clicked = clickedButton();
        // Whatever is not one of the three actions counts as cancel, including no clicked button
        // at all, so closing the dialog in another way changes no file.
        const auto& action = clicked == keep_       ? callbacks.onKeep
                             : clicked == delete_   ? callbacks.onDelete
                             : clicked == keepBase_ ? callbacks.onKeepBase
                                                    : callbacks.onCancel;
        action();
    });
}

// The dialog must be on the heap because it deletes itself. The returned pointer is good only
// until the dialog closes.
DeleteConflictDialog* DeleteConflictDialog::ask(QWidget* parent, const std::optional<GitFile>& file,
                                                ConflictKind kind, Callbacks callbacks) {
    auto* dialog = new DeleteConflictDialog(file, kind, std::move(callbacks), parent);
    // Returns at once, unlike exec, so the caller goes on before the user has answered.
    dialog->open();
    return dialog;
}

}  // namespace nemora
