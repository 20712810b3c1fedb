/*
 * Checks how display settings are found for a widget: a read takes the entry from the nearest
 * widget at or above it that sets one, then from the application's environment, and at last a
 * default. Each entry is looked up by itself, so one widget may decide the accent while another
 * decides the button titles. The application's environment is shared by the whole process, so a
 * test that writes to it must unset what it wrote.
 */
#include "DesignSystem/ViewEnvironment.h"

#include "Core/Services/Analytics/NoopAnalyticsReporter.h"
#include "DesignSystem/ColorResource.h"
#include "DesignSystem/ShortcutHintMonitor.h"
#include "Support/ManualClock.h"
#include "Support/RecordingAnalyticsReporter.h"

#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace view_environment_tests {

using nemora::ViewEnvironment;

// Holds only while the application's environment has no entries of its own. The reporter comes
// back as a reference, so its default is an object that can be cast, where the monitor's default
// is null.
TEST(ViewEnvironmentTest, AViewWithNothingSetAboveReadsTheDefaults) {
    QWidget view;
    EXPECT_TRUE(ViewEnvironment::showShortcutHints(&view));
    EXPECT_TRUE(ViewEnvironment::showButtonTitles(&view));
    EXPECT_TRUE(ViewEnvironment::animatesButtonTitles(&view));
    EXPECT_FALSE(ViewEnvironment::reduceGlass(&view));
    EXPECT_EQ(ViewEnvironment::shortcutHintMonitor(&view), nullptr);
    EXPECT_EQ(ViewEnvironment::appAccentColor(&view), nemora::ColorResource::accent());
    EXPECT_TRUE(ViewEnvironment::appAccentColor(&view).isValid());
    EXPECT_NE(dynamic_cast<nemora::NoopAnalyticsReporter*>(&ViewEnvironment::analyticsReporter(&view)), nullptr);
}

TEST(ViewEnvironmentTest, TheNearestSettingWinsEntryByEntry) {
    auto& application = ViewEnvironment::application();
    nemora::testing::RecordingAnalyticsReporter reporter;
    nemora::testing::ManualClock clock;
    nemora::ShortcutHintMonitor monitor(clock, std::chrono::milliseconds(160), {});
    application.setAnalyticsReporter(reporter);
    application.setShortcutHintMonitor(&monitor);
    application.setAppAccentColor(QColor(Qt::red));

    QWidget window;
    auto* panel = new QWidget(&window);
    auto* button = new QWidget(panel);
    ViewEnvironment::of(&window).setAppAccentColor(QColor(Qt::green));
    ViewEnvironment::of(&window).setShowButtonTitles(false);
    ViewEnvironment::of(panel).setAppAccentColor(QColor(Qt::blue));
    // Null is a value here, not the absence of one: it ends the search at the panel instead of
    // letting it go on to the application's monitor.
    ViewEnvironment::of(panel).setShortcutHintMonitor(nullptr);

    EXPECT_EQ(ViewEnvironment::appAccentColor(button), QColor(Qt::blue));
    EXPECT_EQ(ViewEnvironment::appAccentColor(&window), QColor(Qt::green));
    // The panel has entries, but none for the titles, so the search passes it and finds the
    // window's.
    EXPECT_FALSE(ViewEnvironment::showButtonTitles(button));
    EXPECT_EQ(&ViewEnvironment::analyticsReporter(button), &reporter);
    EXPECT_EQ(ViewEnvironment::shortcutHintMonitor(button), nullptr);  // hidden below the window
    EXPECT_EQ(ViewEnvironment::shortcutHintMonitor(&window), &monitor);

    // Unsetting lets the value from above show through again.
    ViewEnvironment::of(panel).unset(ViewEnvironment::Entry::appAccentColor);
    EXPECT_EQ(ViewEnvironment::appAccentColor(button), QColor(Qt::green));

    // The reporter and monitor are locals of this test, and the application's environment outlives
    // them.
    application.unset(ViewEnvironment::Entry::analyticsReporter);
    application.unset(ViewEnvironment::Entry::shortcutHintMonitor);
    application.unset(ViewEnvironment::Entry::appAccentColor);
    EXPECT_EQ(ViewEnvironment::shortcutHintMonitor(&window), nullptr);
}

TEST(ViewEnvironmentTest, ADestroyedMonitorReadsAsNone) {
    QWidget view;
    auto monitor = std::make_unique<nemora::ShortcutHintMonitor>(nemora::Clock::steady(),
                                                                 std::chrono::milliseconds(160), Qt::NoModifier);
    ViewEnvironment::of(&view).setShortcutHintMonitor(monitor.get());
    EXPECT_EQ(ViewEnvironment::shortcutHintMonitor(&view), monitor.get());
    // The entry is not unset; the environment itself has to notice that the monitor is gone.
    monitor.reset();
    EXPECT_EQ(ViewEnvironment::shortcutHintMonitor(&view), nullptr);
}

TEST(ViewEnvironmentTest, NotifiesOnlyRealChanges) {
    QWidget view;
    auto& environment = ViewEnvironment::of(&view);
    // The same object must come back each time, or the spies would watch one environment while the
    // setters changed another.
    EXPECT_EQ(&ViewEnvironment::of(&view), &environment);
    QSignalSpy changed(&environment, &ViewEnvironment::changed);
    QSignalSpy anyChanged(&ViewEnvironment::application(), &ViewEnvironment::anyChanged);

    // The default is true, so the first false is a change. Repeating it and unsetting an absent
    // entry are not, which leaves one signal on each spy.
    environment.setShowShortcutHints(false);
    environment.setShowShortcutHints(false);
    environment.unset(ViewEnvironment::Entry::animatesButtonTitles);  // was not set
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(anyChanged.count(), 1);
}

}  // namespace view_environment_tests
