/*
 * Swaps a view's cursor while the mouse is over it, by filtering the view's events. Enter pushes
 * the cursor at once or after the delay; Leave and Hide drop a waiting push and then restore what
 * was there. The pushed flag pairs each restore with one push.
 */
#include "DesignSystem/HoverCursor.h"

#include <QEvent>
#include <QWidget>

namespace nemora {

HoverCursor::HoverCursor(QWidget* view, Qt::CursorShape cursor, std::optional<Clock::Duration> delay, Clock& clock)
    : QObject(view), view_(view), cursor_(cursor), delay_(delay), clock_(clock) {
    view->installEventFilter(this);
}

HoverCursor::~HoverCursor() {
    // The waiting callback captures this object, so it must not outlive it.
    cancelPending();
}

HoverCursor* HoverCursor::pointingHand(QWidget* view) {
    return new HoverCursor(view, Qt::PointingHandCursor);
}

HoverCursor* HoverCursor::openHand(QWidget* view, Clock& clock) {
    return new HoverCursor(view, Qt::OpenHandCursor, openHandDelay, clock);
}

bool HoverCursor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_) {
        switch (event->type()) {
        case QEvent::Enter:
            cancelPending();
            if (!delay_) {
                push();
            } else {
                pendingPush_ = clock_.singleShot(*delay_, this, [this] { push(); });
            }
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            cancelPending();
            pop();
            break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void HoverCursor::cancelPending() {
    pendingPush_.cancel();
    pendingPush_ = base::CancellationToken::none();
}

void HoverCursor::push() {
    // A second push would save the hover cursor itself as the previous one.
    if (isPushed_) return;
    isPushed_ = true;
    // A view without its own cursor shows its parent's; saving nothing lets pop() unset the
    // cursor, so that it inherits again.
    previousCursor_ = view_->testAttribute(Qt::WA_SetCursor) ? std::optional<QCursor>(view_->cursor()) : std::nullopt;
    view_->setCursor(cursor_);
}

void HoverCursor::pop() {
    if (!isPushed_) return;
    isPushed_ = false;
    if (previousCursor_) {
        view_->setCursor(*previousCursor_);
    } else {
        view_->unsetCursor();
    }
    previousCursor_.reset();
}

}  // namespace nemora
