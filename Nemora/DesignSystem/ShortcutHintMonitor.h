#pragma once

#include "Core/Utilities/Clock.h"

#include <QGuiApplication>
#include <QObject>

namespace nemora {

// Which modifier keys the user holds, for the shortcut badges on buttons.
// Ctrl and Alt count as held only once they have been down for the
// activation delay, so a quick Ctrl+S never flashes the badges; Shift counts
// at once. Watches every key event of the application (an application event
// filter that never consumes anything) and forgets everything when the
// application turns inactive, since releases made in another application
// never arrive.
class ShortcutHintMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isCommandHeld READ isCommandHeld NOTIFY isCommandHeldChanged)
    Q_PROPERTY(bool isOptionHeld READ isOptionHeld NOTIFY isOptionHeldChanged)
    Q_PROPERTY(bool isShiftHeld READ isShiftHeld NOTIFY isShiftHeldChanged)

public:
    static constexpr Clock::Duration defaultActivationDelay{160};

    // `heldAtStart` are the modifiers down when the monitor starts; a Ctrl or
    // Alt among them counts after the delay like a fresh press.
    explicit ShortcutHintMonitor(Clock& clock = Clock::steady(),
                                 Clock::Duration activationDelay = defaultActivationDelay,
                                 Qt::KeyboardModifiers heldAtStart = QGuiApplication::queryKeyboardModifiers(),
                                 QObject* parent = nullptr);
    ~ShortcutHintMonitor() override;

    // Ctrl, shown with the Command glyph.
    bool isCommandHeld() const { return command_.held; }
    // Alt, shown with the Option glyph.
    bool isOptionHeld() const { return option_.held; }
    bool isShiftHeld() const { return isShiftHeld_; }

signals:
    void isCommandHeldChanged();
    void isOptionHeldChanged();
    void isShiftHeldChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct DelayedKey {
        bool physicallyDown = false;
        bool held = false;
        base::CancellationToken activation = base::CancellationToken::none();
        void (ShortcutHintMonitor::*heldChanged)() = nullptr;
    };

    void handleModifiers(Qt::KeyboardModifiers modifiers);
    void updateKey(DelayedKey& key, bool down);
    void scheduleActivation(DelayedKey& key);
    void setHeld(DelayedKey& key, bool held);
    void setShiftHeld(bool held);
    void reset();

    Clock& clock_;
    Clock::Duration activationDelay_;
    DelayedKey command_{.heldChanged = &ShortcutHintMonitor::isCommandHeldChanged};
    DelayedKey option_{.heldChanged = &ShortcutHintMonitor::isOptionHeldChanged};
    bool isShiftHeld_ = false;
};

}  // namespace nemora
