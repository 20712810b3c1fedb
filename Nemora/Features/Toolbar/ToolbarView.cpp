/*
 * Builds the repository toolbar's buttons and keeps them in step with a `ToolbarViewModel`.
 * Control runs two ways: the model's `stateChanged` leads to `applyState`, which repaints the
 * whole set of enabled flags, spinners, help texts and badges, while a click goes through `run`,
 * which starts a model coroutine and detaches it. The model is held by a `QPointer`, so the
 * toolbar copes with it being absent or destroyed. The constructor's order matters, because the
 * button fields have no value until `buildButtons` has run.
 */
#include "Features/Toolbar/ToolbarView.h"

#include "Core/Git/RepositorySession.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Utilities/DetachedTask.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/HiddenShortcut.h"
#include "Features/Shortcuts/KeyboardShortcutsView.h"
#include "Features/Toolbar/CountBadgeToolbarButton.h"
#include "Features/Toolbar/CreateRefToolbarButton.h"
#include "Features/Toolbar/ToolbarViewModel.h"

#include <QSizePolicy>

namespace nemora {

namespace {

// The expanding horizontal policy makes this empty widget absorb free width. `addButtons` inserts
// two of them, which push the first group to the start and the last group to the end.
QWidget* spacer(QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return widget;
}

// Shows `shortcut` in the tooltip without binding it to the button.
void showOnly(ToolbarButton* button, const KeyboardShortcut& shortcut) {
    // The empty sequence has to come second: it takes the key off the button again after the first
    // call has recorded the shortcut for display.
    button->setKeyboardShortcut(shortcut);
    button->setShortcut(QKeySequence());
}

}  // namespace

// Undo and redo share Z, and push and pull share P; in both pairs Shift is the sole difference, so
// changing one key means checking its partner.
const KeyboardShortcut ToolbarView::undoShortcut{Qt::Key_Z, Qt::ControlModifier};
const KeyboardShortcut ToolbarView::redoShortcut{Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier};
const KeyboardShortcut ToolbarView::fetchShortcut{Qt::Key_L, Qt::ControlModifier};
const KeyboardShortcut ToolbarView::pullShortcut{Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier};
const KeyboardShortcut ToolbarView::pushShortcut{Qt::Key_P, Qt::ControlModifier};
const KeyboardShortcut ToolbarView::terminalShortcut{Qt::Key_T, Qt::AltModifier};
const KeyboardShortcut ToolbarView::shortcutsShortcut{Qt::Key_K, Qt::ControlModifier};

ToolbarView::ToolbarView(ToolbarViewModel* model, PendingConfirmationStore& store, std::function<void()> openTerminal,
                         QWidget* parent, Clock& clock)
    : QToolBar(parent), model_(model), openTerminal_(std::move(openTerminal)) {
    setObjectName(QStringLiteral("repositoryToolbar"));
    setMovable(false);
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Captures a guarded pointer to the model instead of `this`: a detached task may fail after
    // the model is gone, and the error is then dropped rather than reported through a dangling
    // session.
    onFailure_ = [model = QPointer<ToolbarViewModel>(model)](std::exception_ptr error) {
        if (model) model->session().errorReporter().showAlert(error);
    };
    // The buttons must exist before the next four steps dereference them. `observeModel` comes
    // last because it applies a state at once, which touches the undo, redo, fetch, pull and push
    // buttons.
    buildButtons(store, clock);
    bindKeys();
    addButtons();
    connectButtons();
    observeModel();
}

// Each button gets the toolbar as its Qt parent, which therefore deletes it; the raw pointer
// fields do not own anything.
void ToolbarView::buildButtons(PendingConfirmationStore& store, Clock& clock) {
    undo_ = new ToolbarButton(Localized(QStringLiteral("toolbar.undo.title")), QStringLiteral("arrow.uturn.left"), this,
                              clock);
    undo_->setObjectName(QStringLiteral("undoButton"));
    redo_ = new ToolbarButton(Localized(QStringLiteral("toolbar.redo.title")), QStringLiteral("arrow.uturn.right"),
                              this, clock);
    redo_->setObjectName(QStringLiteral("redoButton"));
    fetch_ = new ToolbarButton(Localized(QStringLiteral("toolbar.fetchAll.title")),
                               QStringLiteral("arrow.triangle.2.circlepath"), this, clock);
    fetch_->setObjectName(QStringLiteral("fetchButton"));
    pull_ = new CountBadgeToolbarButton(Localized(QStringLiteral("toolbar.pull.title")),
                                        QStringLiteral("icloud.and.arrow.down"), this, clock);
    pull_->setObjectName(QStringLiteral("pullButton"));
    push_ = new CountBadgeToolbarButton(Localized(QStringLiteral("contextMenu.shared.push")),
                                        QStringLiteral("icloud.and.arrow.up"), this, clock);
    push_->setObjectName(QStringLiteral("pushButton"));
    // The create button receives the model and the confirmation store directly, so
    // `connectButtons` has no entry for it.
    create_ = new CreateRefToolbarButton(model_.data(), store, this, clock);
    terminal_ = new ToolbarButton(Localized(QStringLiteral("toolbar.terminal.title")), QStringLiteral("terminal"),
                                  this, clock);
    terminal_->setObjectName(QStringLiteral("terminalButton"));
    shortcuts_ = new ToolbarButton(Localized(QStringLiteral("toolbar.shortcuts.title")), QStringLiteral("keyboard"),
                                   this, clock);
    shortcuts_->setObjectName(QStringLiteral("shortcutsButton"));
}

void ToolbarView::bindKeys() {
    // Undo and redo are text-editing keys: a focused field keeps them.
    showOnly(undo_, undoShortcut);
    showOnly(redo_, redoShortcut);
    // The keys that `showOnly` took off these two buttons are bound here to `HiddenShortcut`
    // objects instead. The handler calls `click()`, so a key press follows the same `clicked`
    // connection as the mouse and is ignored while the button is disabled.
    for (auto [button, shortcut] : {std::pair{undo_, undoShortcut}, std::pair{redo_, redoShortcut}}) {
        new HiddenShortcut(shortcut, this, [button = button] {
            if (button->isEnabled()) button->click();
        });
    }
    fetch_->setKeyboardShortcut(fetchShortcut);
    pull_->setKeyboardShortcut(pullShortcut);
    pull_->setHelp(Localized(QStringLiteral("toolbar.pull.help")));
    push_->setKeyboardShortcut(pushShortcut);
    push_->setHelp(Localized(QStringLiteral("toolbar.push.help")));
    // Qt fires neither of two bindings of one key: the File menu has it.
    showOnly(terminal_, terminalShortcut);
    terminal_->setHelp(Localized(QStringLiteral("app.menu.openInTerminal")));
    shortcuts_->setKeyboardShortcut(shortcutsShortcut);
    shortcuts_->setHelp(Localized(QStringLiteral("toolbar.shortcuts.help")));
}

// History at the start, remote work in the middle, tools at the end.
void ToolbarView::addButtons() {
    addWidget(undo_);
    addWidget(redo_);
    addWidget(spacer(this));
    addWidget(fetch_);
    addWidget(pull_);
    addWidget(push_);
    addWidget(create_);
    addWidget(spacer(this));
    addWidget(terminal_);
    addWidget(shortcuts_);
}

void ToolbarView::connectButtons() {
    // These five handlers differ only in the member function they pass; the null check, the start
    // of the task and the failure handling live in `run`.
    connect(undo_, &QAbstractButton::clicked, this, [this] { run(&ToolbarViewModel::undo); });
    connect(redo_, &QAbstractButton::clicked, this, [this] { run(&ToolbarViewModel::redo); });
    connect(fetch_, &QAbstractButton::clicked, this, [this] { run(&ToolbarViewModel::fetch); });
    connect(pull_, &QAbstractButton::clicked, this, [this] { run(&ToolbarViewModel::pull); });
    connect(push_, &QAbstractButton::clicked, this, [this] { run(&ToolbarViewModel::push); });
    connect(terminal_, &QAbstractButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty `std::function` would throw
        // `std::bad_function_call`.
        if (openTerminal_) openTerminal_();
    });
    connect(shortcuts_, &QAbstractButton::clicked, this, &ToolbarView::showShortcuts);
}

void ToolbarView::observeModel() {
    if (model_) {
        // The signal carries no data, so the handler reads the published state back from the
        // model.
        connect(model_.data(), &ToolbarViewModel::stateChanged, this, [this] {
            if (model_) applyState(model_->state());
        });
        // `stateChanged` reports later changes only; without this call the buttons would keep
        // their construction defaults until the first one.
        applyState(model_->state());
    } else {
        // A default state still puts every state-driven control into a defined condition when
        // there is no model.
        applyState(ToolbarState{});
    }
}

// Safe to repeat with the same state, since it sets each property outright and keeps no memory of
// the previous one.
void ToolbarView::applyState(const ToolbarState& state) {
    undo_->setEnabled(state.canUndo());
    // Named after the record the button would undo or redo now.
    undo_->setHelp(state.undoActionName ? Localized(QStringLiteral("toolbar.undo.help.named"), *state.undoActionName)
                                        : Localized(QStringLiteral("toolbar.undo.help.none")));
    redo_->setEnabled(state.canRedo());
    redo_->setHelp(state.redoActionName ? Localized(QStringLiteral("toolbar.redo.help.named"), *state.redoActionName)
                                        : Localized(QStringLiteral("toolbar.redo.help.none")));
    // Loading also enables and disables: the rule goes after it.
    fetch_->setLoading(state.isFetching);
    fetch_->setEnabled(state.isFetchEnabled());
    pull_->setLoading(state.isPulling);
    pull_->setEnabled(state.isPullEnabled());
    pull_->setBadge(state.pullBadge());
    push_->setLoading(state.isPushing);
    push_->setEnabled(state.isPushEnabled());
    push_->setBadge(state.pushBadge());
}

// Takes a pointer to one of the model's coroutine methods, calls it on the current model and hands
// the resulting task to `startDetached` together with `onFailure_`. Without a model the click has
// no effect.
void ToolbarView::run(QCoro::Task<void> (ToolbarViewModel::*command)()) {
    if (!model_) return;
    auto task = (model_.data()->*command)();
    startDetached(this, std::move(task), onFailure_);
}

KeyboardShortcutsView* ToolbarView::shortcutsView() const { return shortcutsView_; }

void ToolbarView::showShortcuts() {
    // The `QPointer` turns null when the view is destroyed, so a click while it exists does
    // nothing and a click afterwards presents a new one.
    if (shortcutsView_) return;
    shortcutsView_ = KeyboardShortcutsView::present(window());
}

}  // namespace nemora
