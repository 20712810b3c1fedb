// The start screen: the open card, the clone form under its card, and the
// recent workspaces (at most five, paths elided in the middle).
#include "Features/Welcome/RepositoryPickerView.h"

#include "Features/Clone/CloneDialog.h"
#include "Features/Welcome/RecentWorkspaceRow.h"
#include "Features/Welcome/WelcomeCard.h"
#include "Support/NamedChild.h"
#include "Support/TaskWait.h"
#include "Support/WindowClick.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace repository_picker_view_tests {

using namespace nemora;
using nemora::testing::drainEvents;

namespace {

// The URL gets a trailing slash, which marks it as a folder. The row's path text comes without it,
// as the test of the long path expects.
Workspace workspace(const QString& name, const QString& folder) {
    return Workspace{name, QUrl::fromLocalFile(folder + QStringLiteral("/")), {}};
}

// Counts from 1, so recents(7) gives repo1 to repo7 and the names also tell the order.
QList<Workspace> recents(int count) {
    QList<Workspace> result;
    for (int i = 1; i <= count; ++i) {
        result << workspace(QStringLiteral("repo%1").arg(i), QStringLiteral("/home/me/src/repo%1").arg(i));
    }
    return result;
}

QWidget* recentList(const RepositoryPickerView& picker) {
    return &nemora::testing::namedChild<QWidget>(picker, QStringLiteral("recentWorkspaces"));
}

// Ends at once without cloning, which is enough for tests that open the form but do not submit it.
QCoro::Task<void> noClone(QString, QString, CloneView::ProgressHandler) { co_return; }

}  // namespace

TEST(RepositoryPickerViewTest, ShowsAtMostFiveRecentsAndHandsTheClickedOneToTheHost) {
    QList<Workspace> selected;
    // Seven are handed over, two more than the view shows, so that the limit has something to cut
    // off.
    RepositoryPickerView picker(noClone, recents(7));
    QObject::connect(&picker, &RepositoryPickerView::workspaceSelected, [&](const Workspace& w) { selected << w; });
    picker.resize(900, 700);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    QStringList names;
    // Compares names in the order of the rows, so this checks that the first five are kept in
    // their given order and not just that there are five.
    for (RecentWorkspaceRow* row : picker.findChildren<RecentWorkspaceRow*>()) names << row->workspace().name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("repo1"), QStringLiteral("repo2"), QStringLiteral("repo3"),
                                  QStringLiteral("repo4"), QStringLiteral("repo5")}));
    EXPECT_TRUE(recentList(picker)->isVisible());

    EXPECT_EQ(nemora::testing::unreachableButtons(&picker), QStringList());
    // Also a workspace whose folder is gone: the host decides.
    ASSERT_TRUE(nemora::testing::clickThroughWindow(picker.findChildren<RecentWorkspaceRow*>()[2]));
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().name, QStringLiteral("repo3"));

    picker.setRecentWorkspaces({});
    // Checked without running the event loop: rows merely marked for later deletion would still be
    // found as children here.
    EXPECT_TRUE(picker.findChildren<RecentWorkspaceRow*>().isEmpty());
    EXPECT_FALSE(recentList(picker)->isVisible());
}

TEST(RepositoryPickerViewTest, ALongPathIsElidedInTheMiddleAndTheNameKept) {
    // Twelve folders of 22 characters, with 9 before and 7 after, make a path of 280 characters,
    // more than the row has room for.
    const QString deep = QStringLiteral("/home/me/") + QString(QStringLiteral("very-long-folder-name/")).repeated(12) +
                         QStringLiteral("project");
    RepositoryPickerView picker(noClone, {workspace(QStringLiteral("project"), deep)});
    picker.resize(900, 700);
    picker.show();
    RecentWorkspaceRow* row = picker.findChildren<RecentWorkspaceRow*>().first();
    // The row keeps the full path and shortens only what it shows, so the two are read separately.
    EXPECT_EQ(row->pathText(), deep);
    const QString shown = row->shownPath();
    EXPECT_LT(shown.size(), deep.size());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/me/"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("project"))) << shown.toStdString();
    // The ellipsis, together with both ends being kept, shows that the cut is in the middle.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_EQ(row->text(), QStringLiteral("project"));
}

TEST(RepositoryPickerViewTest, TheCardsOpenAndPresentAFreshCloneForm) {
    int opens = 0;
    RepositoryPickerView picker(noClone, {});
    QObject::connect(&picker, &RepositoryPickerView::openRequested, [&] { ++opens; });
    picker.resize(900, 700);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    EXPECT_EQ(nemora::testing::unreachableButtons(&picker), QStringList());
    ASSERT_TRUE(nemora::testing::clickThroughWindow(picker.findChild<WelcomeCard*>(QStringLiteral("openRepository"))));
    EXPECT_EQ(opens, 1);

    ASSERT_TRUE(nemora::testing::clickThroughWindow(picker.findChild<WelcomeCard*>(QStringLiteral("cloneRepository"))));
    // The form exists as soon as the card has been clicked, with no address and no destination
    // filled in.
    ASSERT_NE(picker.cloneForm(), nullptr);
    EXPECT_TRUE(picker.cloneForm()->form()->urlField()->text().isEmpty());
    EXPECT_FALSE(picker.cloneForm()->form()->destination().has_value());
    // A second click keeps the one form.
    CloneDialog* form = picker.cloneForm();
    // Sent to the card itself rather than through the window, so the click does not depend on what
    // lies over the card.
    QTest::mouseClick(picker.findChild<WelcomeCard*>(QStringLiteral("cloneRepository")), Qt::LeftButton);
    EXPECT_EQ(picker.cloneForm(), form);
    // Closes the form and lets what that queued run while the picker is still alive.
    form->reject();
    drainEvents();
}

}  // namespace repository_picker_view_tests
