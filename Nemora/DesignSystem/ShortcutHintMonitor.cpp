/*
 * Turns key events into three flags with change signals, two of them delayed. The modifiers given
 * at the start and those from the application's event filter both go through handleModifiers(),
 * which sets Shift directly and sends Ctrl and Alt through updateKey(). Those two keep the
 * physical state apart from the reported one: a press schedules the report, a release cancels it
 * and clears the flag at once. reset() puts all three back to released.
 */
#include "DesignSystem/ShortcutHintMonitor.h"

#include "Core/Utilities/Observable.h"

#include "DesignSystem/ModifierKeyEvent.h"

namespace nemora {

ShortcutHintMonitor::ShortcutHintMonitor(Clock& clock, Clock::Duration activationDelay,
                                         Qt::KeyboardModifiers heldAtStart, QObject* parent)
    : QObject(parent), clock_(clock), activationDelay_(activationDelay) {
    handleModifiers(heldAtStart);
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
        // A plain QCoreApplication fails this cast: it has no active or inactive state to follow.
        if (auto* gui = qobject_cast<QGuiApplication*>(application)) {
            connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive) reset();
            });
        }
    }
}

ShortcutHintMonitor::~ShortcutHintMonitor() {
    // The scheduled calls refer to these members, so they are cancelled before the members are
    // destroyed.
    command_.activation.cancel();
    option_.activation.cancel();
}

bool ShortcutHintMonitor::eventFilter(QObject* watched, QEvent* event) {
    // A key event passes here once per object it is offered to; handling it
    // again changes nothing.
    if (const auto modifiers = modifiersAfterKeyEvent(*event)) handleModifiers(*modifiers);
    return QObject::eventFilter(watched, event);
}

void ShortcutHintMonitor::handleModifiers(Qt::KeyboardModifiers modifiers) {
    setShiftHeld(modifiers.testFlag(Qt::ShiftModifier));
    updateKey(command_, modifiers.testFlag(Qt::ControlModifier));
    updateKey(option_, modifiers.testFlag(Qt::AltModifier));
}

void ShortcutHintMonitor::updateKey(DelayedKey& key, bool down) {
    // Another modifier changing leaves this key's delay running.
    if (key.physicallyDown == down) return;
    key.physicallyDown = down;
    key.activation.cancel();
    key.activation = base::CancellationToken::none();
    if (down) {
        scheduleActivation(key);
    } else {
        setHeld(key, false);
    }
}

void ShortcutHintMonitor::scheduleActivation(DelayedKey& key) {
    // Holding `key` by reference works because it is one of the monitor's own two members, not a
    // temporary. The state is checked again when the call runs, so only a key still down is
    // reported.
    key.activation = clock_.singleShot(activationDelay_, this, [this, &key] {
        if (key.physicallyDown) setHeld(key, true);
    });
}

void ShortcutHintMonitor::setHeld(DelayedKey& key, bool held) {
    // The signal to emit is stored with the key as a member pointer, so one function serves both
    // Ctrl and Alt.
    if (assignIfChanged(key.held, held)) emit(this->*key.heldChanged)();
}

void ShortcutHintMonitor::setShiftHeld(bool held) {
    if (assignIfChanged(isShiftHeld_, held)) emit isShiftHeldChanged();
}

void ShortcutHintMonitor::reset() {
    for (DelayedKey* key : {&command_, &option_}) {
        key->activation.cancel();
        key->activation = base::CancellationToken::none();
        // Left true, this would make the next press look like no change in updateKey(), and that
        // press would never be reported.
        key->physicallyDown = false;
        setHeld(*key, false);
    }
    setShiftHeld(false);
}

}  // namespace nemora
