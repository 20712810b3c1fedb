/*
 * Checks that the shared About presenter keeps a single window: showing again while it is open
 * reuses the window, and showing after a close builds another. The test compares the presenter's
 * window with a guarded pointer to the first one, and counts the visible top-level About windows
 * on the side to catch a stray one. The presenter is shared by the whole process, so the last step
 * closes its window again.
 */
#include "App/Shell/AboutWindowPresenter.h"
#include "Core/Services/SoftwareUpdate/CurrentAppVersion.h"

#include "App/Shell/AboutNemoraView.h"
#include "Support/TaskWait.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace about_window_presenter_tests {

using nemora::AboutNemoraView;
using nemora::AboutWindowPresenter;
using nemora::CurrentAppVersion;

namespace {

int openAboutWindows() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // A closed window can stay in the list until its deletion is processed, so hidden ones do
        // not count.
        if (qobject_cast<AboutNemoraView*>(widget) && widget->isVisible()) ++count;
    }
    return count;
}

QStringList labelTexts(const QWidget& window) {
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>()) texts << label->text();
    return texts;
}

}  // namespace

TEST(AboutWindowPresenterTest, ChoosingAboutTwiceShowsOneWindowAndClosingAllowsAFreshOne) {
    auto& presenter = AboutWindowPresenter::shared();
    presenter.show();
    // QPointer turns null once the window is deleted, which the wait further down relies on.
    QPointer<QWidget> first = presenter.window();
    ASSERT_NE(first, nullptr);
    presenter.show();
    EXPECT_EQ(presenter.window(), first);
    EXPECT_EQ(openAboutWindows(), 1);

    EXPECT_EQ(first->windowTitle(), QStringLiteral("About Nemora"));
    EXPECT_EQ(first->size(), QSize(520, 180));
    EXPECT_EQ(first->minimumSize(), first->maximumSize());
    // No version set on the application: the window names the build's.
    EXPECT_TRUE(labelTexts(*first).contains(QStringLiteral("Version ") + CurrentAppVersion::buildVersion()))
        << labelTexts(*first).join(" | ").toStdString();

    first->close();
    presenter.show();
    EXPECT_NE(presenter.window(), first);
    EXPECT_EQ(openAboutWindows(), 1);
    // The closed window goes away.
    EXPECT_TRUE(nemora::testing::processEventsUntil([&] { return first.isNull(); }));

    presenter.window()->close();
    nemora::testing::drainEvents();
    EXPECT_EQ(openAboutWindows(), 0);
}

}  // namespace about_window_presenter_tests
