#pragma once

#include "Core/Utilities/Clock.h"
#include "DesignSystem/KeyboardShortcut.h"
#include "Features/Toolbar/ToolbarState.h"

#include <QPointer>
#include <QToolBar>

#include <QCoroTask>

#include <exception>
#include <functional>

namespace nemora {

class CountBadgeToolbarButton;
class CreateRefToolbarButton;
class KeyboardShortcutsView;
class PendingConfirmationStore;
class ToolbarButton;
class ToolbarViewModel;

// The repository window's toolbar: undo and redo on the left; fetch, pull,
// push and create branch/tag in the middle; Terminal and the shortcut
// reference on the right. It follows the model's state (spinners, badges,
// what is enabled) and starts each command in a task of its own; the
// disabled buttons are what keeps a second pull or push from starting.
// Undo and redo keep their keys away from a focused text field, and the
// Terminal key belongs to the File menu: the button only shows it.
class ToolbarView : public QToolBar {
    Q_OBJECT

public:
    static const KeyboardShortcut undoShortcut;
    static const KeyboardShortcut redoShortcut;
    static const KeyboardShortcut fetchShortcut;
    static const KeyboardShortcut pullShortcut;
    static const KeyboardShortcut pushShortcut;
    static const KeyboardShortcut terminalShortcut;
    static const KeyboardShortcut shortcutsShortcut;

    // Without a model the buttons show `applyState`'s values and run nothing.
    // `openTerminal` is the window's Terminal command.
    ToolbarView(ToolbarViewModel* model, PendingConfirmationStore& store, std::function<void()> openTerminal,
                QWidget* parent = nullptr, Clock& clock = Clock::steady());

    void applyState(const ToolbarState& state);

    CreateRefToolbarButton* createButton() const { return create_; }
    // The open shortcut reference, null while closed.
    KeyboardShortcutsView* shortcutsView() const;

private:
    void buildButtons(PendingConfirmationStore& store, Clock& clock);
    void bindKeys();
    void addButtons();
    void connectButtons();
    void observeModel();
    void run(QCoro::Task<void> (ToolbarViewModel::*command)());
    void showShortcuts();

    QPointer<ToolbarViewModel> model_;
    std::function<void()> openTerminal_;
    std::function<void(std::exception_ptr)> onFailure_;
    ToolbarButton* undo_;
    ToolbarButton* redo_;
    ToolbarButton* fetch_;
    CountBadgeToolbarButton* pull_;
    CountBadgeToolbarButton* push_;
    CreateRefToolbarButton* create_;
    ToolbarButton* terminal_;
    ToolbarButton* shortcuts_;
    QPointer<KeyboardShortcutsView> shortcutsView_;
};

}  // namespace nemora
