// The Settings window with its real panes, as the mouse meets it: each tab
// is reached by a click on its row, every button on each tab by a click at
// its centre, and a click on the Dark card turns the open window dark.
#include "App/Shell/RootViewScreens.h"

#include "App/Coordinator/CoordinatorWorld.h"
#include "App/Shell/AppearanceController.h"
#include "Features/Settings/AppearanceCard.h"
#include "Features/Settings/AppearanceSettingsView.h"
#include "Features/Settings/SettingsView.h"
#include "Support/WindowClick.h"

#include <QApplication>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace settings_window_click_tests {

using namespace nemora;
using namespace nemora::testing;

TEST(SettingsWindowClickTest, EveryTabAndButtonTakesAClickAndTheDarkCardTurnsTheWindowDark) {
    CoordinatorWorld w;
    w.makeCoordinator();
    AppearanceController appearance(false);
    std::unique_ptr<QWidget> content(RootViewScreens::standard().settings(*w.coordinator, appearance, nullptr));
    auto* settings = qobject_cast<SettingsView*>(content.get());
    ASSERT_TRUE(settings);
    settings->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));

    QListWidget& tabs = *settings->findChild<QListWidget*>(QStringLiteral("settingsTabs"));
    for (int row = 0; row < tabs.count(); ++row) {
        SCOPED_TRACE(tabs.item(row)->text().toStdString());
        ASSERT_TRUE(clickThroughWindow(tabs.viewport(), tabs.visualItemRect(tabs.item(row)).center()));
        EXPECT_EQ(tabs.currentRow(), row);
        QCoreApplication::processEvents();
        EXPECT_EQ(unreachableButtons(settings), QStringList());
    }

    auto* pane = settings->findChild<AppearanceSettingsView*>();
    ASSERT_TRUE(pane);
    tabs.setCurrentRow(2);
    QCoreApplication::processEvents();
    ASSERT_TRUE(pane->isVisible());
    ASSERT_TRUE(clickThroughWindow(pane->card(AppearanceSetting::dark)));
    EXPECT_EQ(w.settings.appearance(), AppearanceSetting::dark);
    QCoreApplication::processEvents();
    // The tab list's own colour, well below the rows.
    const QImage shown = tabs.grab().toImage();
    EXPECT_LT(shown.pixelColor(tabs.width() / 2, tabs.height() - 4).lightness(), 128);

    appearance.apply(AppearanceSetting::system);
}

}  // namespace settings_window_click_tests
