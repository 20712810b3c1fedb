#pragma once

#include "Core/Utilities/Clock.h"

#include <QCursor>
#include <QObject>

#include <optional>

class QWidget;

namespace nemora {

// Shows a cursor while the mouse is over a view, optionally only after the
// mouse has rested there for `delay`. Every change of the view's cursor is
// undone exactly once, on leaving or hiding; a push still waiting is
// dropped then. Owned by the view.
class HoverCursor : public QObject {
    Q_OBJECT

public:
    static constexpr Clock::Duration openHandDelay{50};

    HoverCursor(QWidget* view, Qt::CursorShape cursor, std::optional<Clock::Duration> delay = std::nullopt,
                Clock& clock = Clock::steady());
    ~HoverCursor() override;

    // The pointing hand at once, for clickable views.
    static HoverCursor* pointingHand(QWidget* view);
    // The open hand after a short rest, for draggable views.
    static HoverCursor* openHand(QWidget* view, Clock& clock = Clock::steady());

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cancelPending();
    void push();
    void pop();

    QWidget* view_;
    Qt::CursorShape cursor_;
    std::optional<Clock::Duration> delay_;
    Clock& clock_;
    base::CancellationToken pendingPush_ = base::CancellationToken::none();
    bool isPushed_ = false;
    // What the view showed before the push.
    std::optional<QCursor> previousCursor_;
};

}  // namespace nemora
