#pragma once

#include "DesignSystem/KeyboardShortcut.h"

#include <QCoroTask>
#include <QShortcut>

#include <exception>
#include <functional>

class QWidget;

namespace nemora {

// A keyboard shortcut without a visible control: it works while `view` is
// visible and enabled in the active window, and does nothing while disabled.
// A text-editing key (typing, deleting, moving the caret, copy, paste and
// plain-text paste, cut, undo, redo, select all) never fires while a text
// field has the focus: the key belongs to the field.
class HiddenShortcut : public QShortcut {
    Q_OBJECT

public:
    HiddenShortcut(const KeyboardShortcut& shortcut, QWidget* view, std::function<void()> action,
                   bool isDisabled = false);

    // Each press starts its own task running `action`; nothing waits for or
    // cancels them. A failure goes to `onFailure`, which must not be empty,
    // unless the shortcut is gone by then.
    static HiddenShortcut* makeAsync(const KeyboardShortcut& shortcut, QWidget* view,
                                     std::function<QCoro::Task<void>()> action,
                                     std::function<void(std::exception_ptr)> onFailure, bool isDisabled = false);

    const KeyboardShortcut& shortcut() const { return shortcut_; }
    void setDisabled(bool isDisabled) { setEnabled(!isDisabled); }

    static bool isTextEditingKey(const KeyboardShortcut& shortcut);
    static bool isTextField(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void trigger();

    KeyboardShortcut shortcut_;
    std::function<void()> action_;
};

}  // namespace nemora
