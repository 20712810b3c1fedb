/*
 * Works out which modifiers are down once a key press or release has taken effect. Both public
 * functions check the event type first, since only then is the cast to QKeyEvent valid, and both
 * use modifierOfKey() to tell a modifier key from other keys.
 */
#include "DesignSystem/ModifierKeyEvent.h"

#include <QKeyEvent>

namespace nemora {

namespace {

Qt::KeyboardModifier modifierOfKey(int key) {
    switch (key) {
    case Qt::Key_Control: return Qt::ControlModifier;
    case Qt::Key_Alt: return Qt::AltModifier;
    case Qt::Key_Shift: return Qt::ShiftModifier;
    case Qt::Key_Meta: return Qt::MetaModifier;
    default: return Qt::NoModifier;
    }
}

bool isKeyEvent(const QEvent& event) {
    return event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease;
}

}  // namespace

std::optional<Qt::KeyboardModifiers> modifiersAfterKeyEvent(const QEvent& event) {
    if (!isKeyEvent(event)) return std::nullopt;
    const auto& keyEvent = static_cast<const QKeyEvent&>(event);
    Qt::KeyboardModifiers modifiers = keyEvent.modifiers();
    if (const Qt::KeyboardModifier own = modifierOfKey(keyEvent.key()); own != Qt::NoModifier) {
        // With Ctrl held, pressing Shift gives Ctrl and Shift even if the event reports Ctrl
        // alone; releasing Shift clears its bit even if the event still reports it.
        modifiers.setFlag(own, event.type() == QEvent::KeyPress);
    }
    return modifiers;
}

bool isModifierKeyEvent(const QEvent& event) {
    return isKeyEvent(event) && modifierOfKey(static_cast<const QKeyEvent&>(event).key()) != Qt::NoModifier;
}

}  // namespace nemora
