#include "Core/Services/AppActivationMonitor.h"

#include "Support/TaskWait.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace app_activation_monitor_tests {

using nemora::AppActivationMonitor;

TEST(AppActivationMonitorTest, FollowsTheApplicationState) {
    // Created while no window is active: it still starts active.
    ASSERT_NE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    auto& monitor = AppActivationMonitor::shared();
    EXPECT_TRUE(monitor.isActive());
    QSignalSpy changes(&monitor, &AppActivationMonitor::isActiveChanged);

    // Resigning twice notifies once.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qApp->applicationStateChanged(Qt::ApplicationHidden);
    EXPECT_FALSE(monitor.isActive());
    EXPECT_EQ(changes.count(), 1);

    // A real activation through a focused window.
    QWidget window;
    window.show();
    window.activateWindow();
    EXPECT_TRUE(nemora::testing::processEventsUntil([&] { return monitor.isActive(); }));
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(&AppActivationMonitor::shared(), &monitor);
}

}  // namespace app_activation_monitor_tests
