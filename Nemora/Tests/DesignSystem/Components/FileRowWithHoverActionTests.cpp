/*
 * Drives a file row through entering, clicking and leaving, and checks that its action button
 * appears and runs its action just during the hover. A row built without an action has no button
 * at all.
 */
#include "DesignSystem/Components/FileRowWithHoverAction.h"

#include "DesignSystem/Components/SecondaryButton.h"

#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace file_row_with_hover_action_tests {

using nemora::FileRowWithHoverAction;
using nemora::GitFile;

TEST(FileRowWithHoverActionTest, ShowsItsButtonOnlyWhileHovered) {
    int runs = 0;
    FileRowWithHoverAction row(
        GitFile::unstaged(kelvane::WorkingTreeFile("a.txt", std::nullopt, kelvane::GitChangeType::modified())),
        FileRowWithHoverAction::HoverButton{[&] { ++runs; }, "plus", Qt::green});
    row.resize(300, 28);
    row.show();
    ASSERT_NE(row.button(), nullptr);
    EXPECT_FALSE(row.button()->isVisible());

    // The events are sent straight to the row, so the test does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.isHovered());
    EXPECT_TRUE(row.button()->isVisible());
    // `right()` names the last column inside the button: the row ends at column 299, and a margin
    // of 4 px puts the button's end at 295.
    EXPECT_EQ(row.button()->geometry().right(), 300 - 1 - 4);
    QTest::mouseClick(row.button(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.button()->isVisible());

    FileRowWithHoverAction plain(
        GitFile::unstaged(kelvane::WorkingTreeFile("a.txt", std::nullopt, kelvane::GitChangeType::modified())),
        std::nullopt);
    EXPECT_EQ(plain.button(), nullptr);
}

}  // namespace file_row_with_hover_action_tests
