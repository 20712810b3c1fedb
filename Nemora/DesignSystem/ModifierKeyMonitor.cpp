/*
 * Tells a callback whether a set of modifiers is held, listening to the whole application only
 * while one view is visible. The same object filters in two places: on the view it sees Show and
 * Hide, which add or remove it as the application's filter, and there it sees the key events.
 */
#include "DesignSystem/ModifierKeyMonitor.h"

#include "DesignSystem/ModifierKeyEvent.h"

#include <QCoreApplication>
#include <QWidget>

namespace nemora {

ModifierKeyMonitor::ModifierKeyMonitor(QWidget* view, Qt::KeyboardModifiers keys, std::function<void(bool)> setPressed,
                                       std::function<bool()> isSuspended)
    : QObject(view),
      view_(view),
      keys_(keys),
      setPressed_(std::move(setPressed)),
      isSuspended_(std::move(isSuspended)) {
    view->installEventFilter(this);
    // A view that is already visible sends no Show event now, so its state is read once here.
    setWatching(view->isVisible());
}

bool ModifierKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::Show) setWatching(true);
    if (watched == view_ && event->type() == QEvent::Hide) setWatching(false);
    // Key events arrive through the application's filter, once per object
    // they are offered to; setting the same flag again is harmless.
    if (watching_ && isModifierKeyEvent(*event) && !(isSuspended_ && isSuspended_())) {
        // Every bit of the set must be present, and extra ones do no harm: for Ctrl and Shift,
        // Ctrl alone gives false and Ctrl, Shift and Alt give true.
        setPressed_((*modifiersAfterKeyEvent(*event) & keys_) == keys_);
    }
    return QObject::eventFilter(watched, event);
}

void ModifierKeyMonitor::setWatching(bool watching) {
    // While watching, the view's Hide arrives through both filters, so the same state can be asked
    // for twice.
    if (watching_ == watching) return;
    watching_ = watching;
    if (watching) {
        QCoreApplication::instance()->installEventFilter(this);
    } else {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

}  // namespace nemora
