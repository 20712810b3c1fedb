/*
 * Checks how the presenter looks after the single Settings window. The content comes from a
 * factory passed to the presenter, which lets the tests count how often it is built or put in
 * simple widgets. Repeated calls to show() must reuse an open window, hand it a newly stored tab,
 * and build a new one only after a close.
 */
#include "App/Shell/SettingsWindowPresenter.h"
#include "Core/Services/Analytics/NoopAnalyticsReporter.h"
#include "Core/Services/UserDefaults.h"
#include "Features/Settings/SettingsView.h"
#include "Support/TaskWait.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace settings_window_presenter_tests {

using namespace nemora;
using nemora::testing::drainEvents;

TEST(SettingsWindowPresenterTest, KeepsOneWindowAndMakesANewOneAfterItCloses) {
    int contents = 0;
    // The parent comes from the presenter and is passed on, so the content is owned by its window.
    SettingsWindowPresenter presenter([&](QWidget* parent) {
        ++contents;
        return new QWidget(parent);
    });
    presenter.show();
    QWidget* first = presenter.window();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    presenter.show();
    EXPECT_EQ(presenter.window(), first);
    EXPECT_EQ(contents, 1);

    first->close();
    // Lets the work that follows a close finish before the window is asked for again.
    drainEvents();
    presenter.show();
    ASSERT_TRUE(presenter.window());
    EXPECT_TRUE(presenter.window()->isVisible());
    EXPECT_EQ(contents, 2);
}

TEST(SettingsWindowPresenterTest, AnOpenRequestHandsTheStoredTabToTheOpenWindow) {
    QTemporaryDir scratch;
    UserDefaults defaults(scratch.filePath(QStringLiteral("defaults.json")));
    NoopAnalyticsReporter analytics;
    SettingsWindowPresenter presenter([&](QWidget* parent) {
        return new SettingsView(defaults, analytics, {new QWidget, new QWidget, new QWidget, new QWidget}, parent);
    });
    presenter.show();
    auto* view = presenter.window()->findChild<SettingsView*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(presenter.window()->size(), QSize(SettingsWindowPresenter::width, SettingsWindowPresenter::height));

    // The request travels through the defaults: the tab is stored under a key, and show() makes
    // the open window take it. The key must be empty afterwards, so the request works only once.
    defaults.setString(QString::fromLatin1(SettingsView::initialTabKey), QStringLiteral("updates"));
    presenter.show();
    EXPECT_EQ(view->findChild<QListWidget*>(QStringLiteral("settingsTabs"))->currentRow(),
              static_cast<int>(SettingsTab::updates));
    EXPECT_EQ(defaults.string(QString::fromLatin1(SettingsView::initialTabKey)), QString());
}

TEST(SettingsWindowPresenterTest, EscapeAndCtrlWCloseTheWindow) {
    const std::pair<const char*, QKeyCombination> keys[] = {
        {"Escape", QKeyCombination(Qt::Key_Escape)},
        {"Ctrl+W", QKeyCombination(Qt::ControlModifier, Qt::Key_W)},
    };
    for (const auto& [name, key] : keys) {
        SettingsWindowPresenter presenter([](QWidget* parent) { return new QLineEdit(parent); });
        presenter.show();
        // Closing may destroy the window, so a guarded pointer is kept and the check accepts a
        // window that is either gone or hidden.
        QPointer<QWidget> window = presenter.window();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << name;
        // The key goes to the line edit, so the shortcut has to work even while a text field has
        // the keyboard.
        QTest::keyClick(window->findChild<QLineEdit*>(), key.key(), key.keyboardModifiers());
        EXPECT_TRUE(!window || !window->isVisible()) << name;
        drainEvents();
    }
}

}  // namespace settings_window_presenter_tests
