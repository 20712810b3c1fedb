/*
 * Opens confirmation dialogs, leaves them by button or Escape key, and checks that one answer
 * comes back for each. Every case gets its own parent and dialog, collects the outcome in a
 * string, and then waits for the dialog to disappear. The texts go in as keys and are read back in
 * English, so the lookup is covered too.
 */
#include "DesignSystem/ConfirmationDialog.h"

#include "Support/TaskWait.h"
#include "Support/WindowClick.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace confirmation_dialog_tests {

using nemora::ConfirmationDialog;

TEST(ConfirmationDialogTest, ConfirmingAndEveryOtherWayOutRunTheirAction) {
    enum class Exit { confirm, cancel, escape };
    // An action may close its own dialog (a screen that hides the question
    // as soon as it is answered); the answer still runs once.
    const struct {
        Exit exit;
        bool actionCloses;
        const char* expected;
    } cases[] = {{Exit::confirm, false, "confirmed"},
                 {Exit::cancel, false, "cancelled"},
                 {Exit::escape, false, "cancelled"},
                 {Exit::confirm, true, "confirmed"},
                 {Exit::cancel, true, "cancelled"}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.expected) + (testCase.actionCloses ? ", closed by the action" : ""));
        QWidget parent;
        parent.show();
        QString outcome;
        // Turns null when the dialog is destroyed. It guards the call in `answer` and serves as
        // the sign of deletion at the end of the case.
        QPointer<ConfirmationDialog> dialog;
        auto answer = [&](const QString& what) {
            // Appended, not assigned: an action run twice would give "confirmedconfirmed", and a
            // confirm followed by a cancel "confirmedcancelled". Both fail the comparison.
            outcome += what;
            // Closes the dialog from inside its own action, before the click has been fully
            // handled. This rejection must not bring in the cancel action as a further answer.
            if (testCase.actionCloses && dialog) dialog->reject();
        };
        dialog = ConfirmationDialog::ask(
            &parent, QStringLiteral("global.error"), std::nullopt, QStringLiteral("global.dismiss"),
            [&] { answer(QStringLiteral("confirmed")); }, [&] { answer(QStringLiteral("cancelled")); });

        // Without a message: the title and the two buttons only.
        EXPECT_EQ(dialog->text(), QStringLiteral("Error"));
        EXPECT_TRUE(dialog->informativeText().isEmpty());
        EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Dismiss"));
        EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(dialog->buttons().size(), 2);

        switch (testCase.exit) {
        case Exit::confirm: EXPECT_TRUE(nemora::testing::clickThroughWindow(dialog->confirmButton())); break;
        case Exit::cancel: EXPECT_TRUE(nemora::testing::clickThroughWindow(dialog->cancelButton())); break;
        case Exit::escape: QTest::keyClick(dialog, Qt::Key_Escape); break;
        }
        EXPECT_EQ(outcome, QString::fromLatin1(testCase.expected));
        // Nothing in the test deletes the dialog, and its parent is still alive here, so it has to
        // go by itself while events are processed.
        EXPECT_TRUE(nemora::testing::processEventsUntil([&] { return dialog.isNull(); }));
    }
}

TEST(ConfirmationDialogTest, ShowsTheMessageWhenGiven) {
    // Built on the stack and never shown, since only its text is read.
    ConfirmationDialog dialog(QStringLiteral("global.error"), QStringLiteral("global.error.unknown"),
                              QStringLiteral("global.dismiss"), [] {});
    EXPECT_EQ(dialog.informativeText(), QStringLiteral("The operation couldn’t be completed."));
}

}  // namespace confirmation_dialog_tests
