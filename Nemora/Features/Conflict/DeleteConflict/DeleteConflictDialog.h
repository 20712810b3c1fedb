#pragma once

#include "Core/Domain/Conflict/ConflictKind.h"
#include "Core/Domain/GitFile.h"
#include "Core/Utilities/Localized.h"

#include "DesignSystem/PlainMessageBox.h"

#include <functional>
#include <optional>

namespace nemora {

// Asks what to do with a file one side modified and the other deleted (or
// both deleted): keep the modified file, delete it, keep the merge base's
// version, or cancel. It only reports the answer, through exactly one of the
// four callbacks, all required (an empty one is refused); Escape and closing
// the window count as cancel.
// Window-modal; deletes itself when done.
class DeleteConflictDialog : public PlainMessageBox {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> onKeep;
        std::function<void()> onDelete;
        std::function<void()> onKeepBase;
        std::function<void()> onCancel;
    };

    DeleteConflictDialog(const std::optional<GitFile>& file, ConflictKind kind, Callbacks callbacks,
                         QWidget* parent = nullptr);

    // Makes the dialog and opens it over `parent`.
    static DeleteConflictDialog* ask(QWidget* parent, const std::optional<GitFile>& file, ConflictKind kind,
                                     Callbacks callbacks);

    // The message for `kind`: none for a content conflict.
    static std::optional<TextKey> message(const std::optional<GitFile>& file, ConflictKind kind);
    // The last non-empty component of the path; "file" when there is none.
    static QString fileName(const std::optional<GitFile>& file);

    QAbstractButton* cancelButton() const { return cancel_; }

private:
    QAbstractButton* keep_;
    QAbstractButton* delete_;
    QAbstractButton* keepBase_;
    QAbstractButton* cancel_;
};

}  // namespace nemora
