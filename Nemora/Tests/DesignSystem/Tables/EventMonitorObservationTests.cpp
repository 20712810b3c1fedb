/*
 * Installs event handlers on plain QObjects and checks that the returned token controls how long
 * they run. Installing gives an optional token, which is empty when the object or the handler is
 * missing.
 */
#include "DesignSystem/Tables/EventMonitorObservation.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace event_monitor_observation_tests {

using namespace nemora;

namespace {

TEST(EventMonitorObservationTests, FiltersEventsWhileTheTokenLives) {
    QObject watched;
    int seen = 0;
    auto token = EventMonitorObservation::install(&watched, [&](QObject* object, QEvent* event) {
        EXPECT_EQ(object, &watched);
        // Counts only the test's own event type, so other events reaching the object cannot
        // disturb the count.
        if (event->type() == QEvent::User) ++seen;
        return false;
    });
    ASSERT_TRUE(token.has_value());
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&watched, &event);
    EXPECT_EQ(seen, 1);

    // Clearing the optional destroys the token, which must detach the handler before the next
    // send.
    token.reset();
    QCoreApplication::sendEvent(&watched, &event);
    EXPECT_EQ(seen, 1);
}

TEST(EventMonitorObservationTests, GivesNoTokenForAMissingObjectOrHandler) {
    QObject watched;
    EXPECT_FALSE(EventMonitorObservation::install(nullptr, [](QObject*, QEvent*) { return false; }).has_value());
    EXPECT_FALSE(EventMonitorObservation::install(&watched, {}).has_value());
}

TEST(EventMonitorObservationTests, OutlivingTheWatchedObjectIsSafe) {
    auto watched = std::make_unique<QObject>();
    auto token = EventMonitorObservation::install(watched.get(), [](QObject*, QEvent*) { return false; });
    // The object goes first, so the token's own cleanup runs without it. There is nothing to
    // compare; the test passes by getting through both resets.
    watched.reset();
    token.reset();
}

}  // namespace

}  // namespace event_monitor_observation_tests
