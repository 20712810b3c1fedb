#include "DesignSystem/Components/ToolbarButton.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using nemora::KeyboardShortcut;
using nemora::ToolbarButton;

TEST(ToolbarButtonTest, TooltipNamesHelpOrTitleAndTheShortcut) {
    const KeyboardShortcut ctrlP{Qt::Key_P, Qt::ControlModifier};
    struct Case {
        std::optional<QString> help;
        std::optional<KeyboardShortcut> shortcut;
        QString expected;
    };
    for (const Case& c : {Case{std::nullopt, std::nullopt, "Push"}, Case{"Push to origin", std::nullopt, "Push to origin"},
                          Case{std::nullopt, ctrlP, "Push " + ctrlP.menuSymbol()},
                          Case{"Push to origin", ctrlP, "Push to origin " + ctrlP.menuSymbol()}}) {
        SCOPED_TRACE(c.expected.toStdString());
        ToolbarButton button(QStringLiteral("Push"), QStringLiteral("arrow.up"));
        button.setHelp(c.help);
        button.setKeyboardShortcut(c.shortcut);
        EXPECT_EQ(button.toolTip(), c.expected);
    }
}

TEST(ToolbarButtonTest, RefusesClicksWhileLoading) {
    ToolbarButton button(QStringLiteral("Fetch"), QStringLiteral("arrow.down"));
    button.resize(button.sizeHint());
    button.show();
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    button.setLoading(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 0);
    button.setLoading(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}
