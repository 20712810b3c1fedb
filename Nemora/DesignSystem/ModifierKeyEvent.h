#pragma once

#include <QEvent>

#include <optional>

namespace nemora {

// The modifiers held after a key press or release; nothing for other events.
// A modifier key's own event may or may not count the key itself, depending
// on the windowing system, so its own bit follows whether it went down or up.
std::optional<Qt::KeyboardModifiers> modifiersAfterKeyEvent(const QEvent& event);

// Whether `event` presses or releases a modifier key.
bool isModifierKeyEvent(const QEvent& event);

}  // namespace nemora
