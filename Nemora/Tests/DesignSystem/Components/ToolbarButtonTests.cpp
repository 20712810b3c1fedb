/*
 * Checks a toolbar button from outside: its tooltip, the clicks it lets through while loading, and
 * the fade between icon and spinner. The fade test hands the button a manual clock, so animation
 * time passes only in advance() and halfway values can be read without waiting. A shown button
 * fades, while one not yet shown jumps to the end state, so the order of show() and setLoading()
 * matters.
 */
#include "DesignSystem/Components/ToolbarButton.h"

#include "DesignSystem/AccentSpinner.h"

#include "Support/ManualClock.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace toolbar_button_tests {

using nemora::KeyboardShortcut;
using nemora::ToolbarButton;
using namespace std::chrono_literals;

TEST(ToolbarButtonTest, TooltipNamesHelpOrTitleAndTheShortcut) {
    const KeyboardShortcut ctrlP{Qt::Key_P, Qt::ControlModifier};
    struct Case {
        std::optional<QString> help;
        std::optional<KeyboardShortcut> shortcut;
        QString expected;
    };
    // The four combinations of help and shortcut, set or not. Help replaces the title, and the
    // shortcut follows whichever of the two was used.
    for (const Case& c : {Case{std::nullopt, std::nullopt, "Push"}, Case{"Push to origin", std::nullopt, "Push to origin"},
                          Case{std::nullopt, ctrlP, "Push Ctrl+P"},
                          Case{"Push to origin", ctrlP, "Push to origin Ctrl+P"}}) {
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
    // The spy adds up over the whole test, so 1 also shows that the refused click was not kept and
    // delivered later.
    EXPECT_EQ(clicked.count(), 1);
}

TEST(ToolbarButtonTest, TheIconAndTheSpinnerCrossFade) {
    nemora::testing::ManualClock clock;
    ToolbarButton button(QStringLiteral("Fetch"), QStringLiteral("arrow.down"), nullptr, clock);
    button.show();
    button.setLoading(true);
    // Starting the fade moves nothing by itself; the icon stays opaque until the clock advances.
    EXPECT_EQ(button.iconOpacity(), 1.0);
    clock.advance(48ms);
    EXPECT_GT(button.iconOpacity(), 0.0);
    EXPECT_LT(button.iconOpacity(), 1.0);
    EXPECT_TRUE(button.spinner()->isVisibleTo(&button));
    clock.advance(1s);
    EXPECT_EQ(button.iconOpacity(), 0.0);

    button.setLoading(false);
    clock.advance(48ms);
    EXPECT_TRUE(button.spinner()->isVisibleTo(&button)) << "the spinner fades out, it does not vanish";
    clock.advance(1s);
    EXPECT_EQ(button.iconOpacity(), 1.0);
    EXPECT_FALSE(button.spinner()->isVisibleTo(&button));
    // The fade must stop its own ticking at the end, or an idle button would go on waking up.
    EXPECT_EQ(clock.pendingTimerCount(), 0u);

    // Before it is shown a change takes effect at once.
    ToolbarButton hidden(QStringLiteral("Fetch"), QStringLiteral("arrow.down"), nullptr, clock);
    hidden.setLoading(true);
    EXPECT_EQ(hidden.iconOpacity(), 0.0);
    EXPECT_TRUE(hidden.spinner()->isVisibleTo(&hidden));
}

}  // namespace toolbar_button_tests
