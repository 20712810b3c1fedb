#include "DesignSystem/ConfirmationDialog.h"

#include "Support/TaskWait.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using nemora::ConfirmationDialog;

TEST(ConfirmationDialogTest, ConfirmingAndEveryOtherWayOutRunTheirAction) {
    enum class Exit { confirm, cancel, escape };
    const struct {
        Exit exit;
        const char* expected;
    } cases[] = {{Exit::confirm, "confirmed"}, {Exit::cancel, "cancelled"}, {Exit::escape, "cancelled"}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.expected);
        QWidget parent;
        parent.show();
        QString outcome;
        QPointer<ConfirmationDialog> dialog = ConfirmationDialog::ask(
            &parent, QStringLiteral("global.error"), std::nullopt, QStringLiteral("global.dismiss"),
            [&] { outcome += QStringLiteral("confirmed"); }, [&] { outcome += QStringLiteral("cancelled"); });

        // Without a message: the title and the two buttons only.
        EXPECT_EQ(dialog->text(), QStringLiteral("Error"));
        EXPECT_TRUE(dialog->informativeText().isEmpty());
        EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Dismiss"));
        EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(dialog->buttons().size(), 2);

        switch (testCase.exit) {
        case Exit::confirm: dialog->confirmButton()->click(); break;
        case Exit::cancel: dialog->cancelButton()->click(); break;
        case Exit::escape: QTest::keyClick(dialog, Qt::Key_Escape); break;
        }
        EXPECT_EQ(outcome, QString::fromLatin1(testCase.expected));
        EXPECT_TRUE(nemora::testing::processEventsUntil([&] { return dialog.isNull(); }));
    }
}

TEST(ConfirmationDialogTest, ShowsTheMessageWhenGiven) {
    ConfirmationDialog dialog(QStringLiteral("global.error"), QStringLiteral("global.error.unknown"),
                              QStringLiteral("global.dismiss"), [] {});
    EXPECT_EQ(dialog.informativeText(), QStringLiteral("The operation couldn’t be completed."));
}
