/*
 * Runs an action on a window-wide key press while leaving editing keys to a focused text field.
 * That takes two steps: the event filter claims the key for the field before shortcuts are
 * matched, and trigger() checks the focus again before it runs the action. Both rely on
 * isTextEditingKey() and isTextField(). The asynchronous form differs only in its action, which
 * starts a detached task.
 */
#include "DesignSystem/HiddenShortcut.h"

#include "Core/Utilities/DetachedTask.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <stdexcept>

namespace nemora {

HiddenShortcut::HiddenShortcut(const KeyboardShortcut& shortcut, QWidget* view, std::function<void()> action,
                               bool isDisabled)
    : QShortcut(shortcut.sequence(), view), shortcut_(shortcut), action_(std::move(action)) {
    setContext(Qt::WindowShortcut);
    // Holding the key down runs the action once, not repeatedly.
    setAutoRepeat(false);
    setDisabled(isDisabled);
    connect(this, &QShortcut::activated, this, &HiddenShortcut::trigger);
    // Not firing is not enough: the focused field must still get the key.
    if (isTextEditingKey(shortcut_)) QCoreApplication::instance()->installEventFilter(this);
}

bool HiddenShortcut::eventFilter(QObject* watched, QEvent* event) {
    // The filter sits on the application and sees every object's events, so the type is checked
    // before the cast to QWidget.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
        isTextField(static_cast<QWidget*>(watched))) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Accepting a ShortcutOverride makes Qt deliver the key to the widget as an ordinary key
        // press instead of activating a shortcut.
        if (QKeySequence(key->keyCombination()) == shortcut_.sequence()) event->accept();
    }
    return QShortcut::eventFilter(watched, event);
}

HiddenShortcut* HiddenShortcut::makeAsync(const KeyboardShortcut& shortcut, QWidget* view,
                                          std::function<QCoro::Task<void>()> action,
                                          std::function<void(std::exception_ptr)> onFailure, bool isDisabled) {
    // Checked here so that a missing handler shows up at creation, not when a task first fails.
    if (!onFailure) throw std::invalid_argument("a hidden shortcut's task needs a failure handler");
    // Created with an empty action because the real one has to capture the pointer to the key; it
    // is set before control returns to the event loop, so no press can meet the empty one.
    auto* key = new HiddenShortcut(shortcut, view, {}, isDisabled);
    // The handler reaches into whoever made the key, which goes with it.
    key->action_ = [key, action = std::move(action), onFailure = std::move(onFailure)] {
        QCoro::Task<void> task = action();
        startDetached(key, std::move(task), onFailure);
    };
    return key;
}

void HiddenShortcut::trigger() {
    if (!isEnabled()) return;
    if (isTextEditingKey(shortcut_) && isTextField(QApplication::focusWidget())) return;
    action_();
}

bool HiddenShortcut::isTextEditingKey(const KeyboardShortcut& shortcut) {
    const QKeySequence sequence = shortcut.sequence();
    for (auto standard :
         {QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo,
          QKeySequence::SelectAll, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
          QKeySequence::MoveToPreviousWord, QKeySequence::MoveToNextWord}) {
        // A standard action can have several bindings on a platform, and each of them counts.
        for (const QKeySequence& binding : QKeySequence::keyBindings(standard)) {
            if (binding == sequence) return true;
        }
    }
    // Plain-text paste on many desktops.
    if (shortcut == KeyboardShortcut{Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier}) return true;
    // Shift is not in this list, so Shift+Left, which extends a selection, still counts as
    // editing. Other Ctrl, Alt or Meta combinations type nothing.
    if (shortcut.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    switch (shortcut.key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Space: return true;
    default: break;
    }
    // A printable character types itself.
    const auto code = static_cast<char32_t>(shortcut.key);
    // Qt numbers keys without a character, such as Escape or F1, from 0x01000000 up; below that
    // the key code is the character's Unicode value.
    return code < 0x01000000 && QChar::isPrint(code);
}

bool HiddenShortcut::isTextField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

}  // namespace nemora
