#include "App/Shell/SettingsWindowPresenter.h"
#include "Support/TaskWait.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace nemora;
using nemora::testing::drainEvents;

TEST(SettingsWindowPresenterTest, KeepsOneWindowAndMakesANewOneAfterItCloses) {
    int contents = 0;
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
    drainEvents();
    presenter.show();
    ASSERT_TRUE(presenter.window());
    EXPECT_TRUE(presenter.window()->isVisible());
    EXPECT_EQ(presenter.windowsMade(), 2);
    EXPECT_EQ(contents, 2);
}
