#pragma once

#include "Core/Utilities/Clock.h"
#include "DesignSystem/Components/ToolbarButton.h"
#include "DesignSystem/KeyboardShortcut.h"
#include "Features/Confirmations/PendingConfirmationAction.h"

#include <QPointer>

#include <exception>
#include <functional>
#include <optional>

namespace nemora {

class CreateRefView;
class PendingConfirmationStore;
class ToolbarViewModel;

// The toolbar's create button and the one place the create form shows. The
// form opens under the button whenever the window's pending action becomes a
// create case, whoever raised it (this button, a commit menu, a shortcut),
// and closing it clears that pending action. The button toggles: a pending
// create closes, anything else is replaced by a new branch at HEAD.
// A create that finishes clears the pending action again, but only while it
// is still a create case: a confirmation raised meanwhile keeps waiting.
class CreateRefToolbarButton : public ToolbarButton {
    Q_OBJECT

public:
    static const KeyboardShortcut shortcut;

    // Without a model the form opens but creates nothing.
    CreateRefToolbarButton(ToolbarViewModel* model, PendingConfirmationStore& store, QWidget* parent = nullptr,
                           Clock& clock = Clock::steady());
    ~CreateRefToolbarButton() override;

    // The open form, null while closed.
    CreateRefView* form() const;

private:
    void toggle();
    void sync();
    void open(const PendingConfirmationAction& action);
    void closeForm();
    void formClosed(const PendingConfirmationAction& openedFor);
    void startCreate(QCoro::Task<void> task);
    // Runs a create, then closes what it was opened for unless something else
    // is pending by now.
    QCoro::Task<void> createThenClear(QCoro::Task<void> create);

    QPointer<ToolbarViewModel> model_;
    QPointer<PendingConfirmationStore> store_;
    Clock& clock_;
    QPointer<CreateRefView> form_;
    std::optional<PendingConfirmationAction> shownFor_;
    std::function<void(std::exception_ptr)> onFailure_;
};

}  // namespace nemora
