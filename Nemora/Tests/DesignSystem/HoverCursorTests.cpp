/*
 * Sends made-up enter and leave events to a widget and checks when its cursor changes and when it
 * comes back. The open hand appears only after a short rest, timed by a manual clock, while the
 * pointing hand appears at once. Leaving or hiding ends the hover, whichever comes first, and puts
 * back the cursor found on entry.
 */
#include "DesignSystem/HoverCursor.h"

#include "Support/ManualClock.h"

#include <QApplication>
#include <QEnterEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace hover_cursor_tests {

using nemora::HoverCursor;
using nemora::testing::ManualClock;
using namespace std::chrono_literals;

namespace {

void enter(QWidget& view) {
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&view, &event);
}

void leave(QWidget& view) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&view, &event);
}

bool hasOwnCursor(const QWidget& view) {
    // cursor() also gives an answer for a widget without a cursor of its own, so the attribute is
    // what tells whether one was set.
    return view.testAttribute(Qt::WA_SetCursor);
}

}  // namespace

TEST(HoverCursorTest, APassShorterThanTheDelayChangesNothing) {
    ManualClock clock;
    QWidget view;
    HoverCursor::openHand(&view, clock);

    enter(view);
    clock.advance(40ms);
    leave(view);
    // Leaving after 40 ms, before the delay is over, must cancel the timer and not merely ignore
    // it when it fires.
    EXPECT_EQ(clock.pendingTimerCount(), 0u);
    clock.advance(100ms);
    EXPECT_FALSE(hasOwnCursor(view));

    // Resting long enough shows the open hand.
    enter(view);
    clock.advance(50ms);
    EXPECT_EQ(view.cursor().shape(), Qt::OpenHandCursor);
}

TEST(HoverCursorTest, LeavingAndHidingRestoreExactlyOnce) {
    for (const bool byHiding : {false, true}) {
        SCOPED_TRACE(byHiding ? "hide" : "leave");
        QWidget view;
        // A cursor other than the default, so that restoring it can be told from simply unsetting
        // the hover cursor.
        view.setCursor(Qt::IBeamCursor);
        view.show();
        HoverCursor::pointingHand(&view);

        enter(view);
        EXPECT_EQ(view.cursor().shape(), Qt::PointingHandCursor);
        if (byHiding) {
            view.hide();
        } else {
            leave(view);
        }
        EXPECT_EQ(view.cursor().shape(), Qt::IBeamCursor);

        // A second way out undoes nothing more: the cursor set since stays.
        view.setCursor(Qt::CrossCursor);
        leave(view);
        view.hide();
        EXPECT_EQ(view.cursor().shape(), Qt::CrossCursor);
    }
}

TEST(HoverCursorTest, HidingDropsAPendingPush) {
    ManualClock clock;
    QWidget view;
    view.show();
    HoverCursor::openHand(&view, clock);
    enter(view);
    // No leave event is sent here; hiding alone has to cancel the wait.
    view.hide();
    clock.advance(100ms);
    EXPECT_FALSE(hasOwnCursor(view));
}

}  // namespace hover_cursor_tests
