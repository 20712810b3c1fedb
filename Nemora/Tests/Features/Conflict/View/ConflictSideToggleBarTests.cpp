/*
 * Checks the bar that names one side of a conflict and lets the user select it. One test feeds it
 * different origins and compares the texts it shows; the other tells a selection set by code from
 * a click on the checkbox, since only the click may emit toggled.
 */
#include "Features/Conflict/View/ConflictSideToggleBar.h"

#include "Core/Utilities/Localized.h"
#include "Support/NamedChild.h"
#include "Support/SideBarOriginTexts.h"
#include "Support/WindowClick.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace conflict_side_toggle_bar_tests {

using namespace nemora;

namespace {

QCheckBox& sideCheckbox(const ConflictSideToggleBar& bar) {
    return nemora::testing::namedChild<QCheckBox>(bar, QStringLiteral("sideCheckbox"));
}

TEST(ConflictSideToggleBarTest, TheOriginNamesTheCommitBranchOrStash) {
    const QString commit = Localized(QStringLiteral("workingTree.commitSection.commit"));
    const QString on = Localized(QStringLiteral("conflict.toggleAction.on"));
    const QString stash = Localized(QStringLiteral("conflict.toggleAction.appliedStash"));
    struct Case {
        ConflictSideOrigin origin;
        QStringList texts;
    };
    // Without a branch the joining word goes too, leaving just the commit label and hash.
    const std::vector<Case> cases{
        {ConflictSideOrigin::commit("1a2b3c4", std::string("feature/x")), {commit, "1a2b3c4", on, "feature/x"}},
        {ConflictSideOrigin::commit("1a2b3c4", std::nullopt), {commit, "1a2b3c4"}},
        {ConflictSideOrigin::stash(), {stash}},
        {ConflictSideOrigin::unknown(), {}},
    };
    // One bar serves all cases, so texts left over from an earlier origin would fail the next
    // comparison.
    ConflictSideToggleBar bar;
    for (const Case& c : cases) {
        bar.setOrigin(c.origin);
        EXPECT_EQ(nemora::testing::originTexts(bar), c.texts);
        EXPECT_FALSE(sideCheckbox(bar).isHidden());
    }
}

TEST(ConflictSideToggleBarTest, OnlyTheUsersClickIsReportedAsAToggle) {
    ConflictSideToggleBar bar;
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy toggled(&bar, &ConflictSideToggleBar::toggled);
    bar.setSelected(true);
    EXPECT_TRUE(bar.isSelected());
    EXPECT_EQ(toggled.count(), 0);
    ASSERT_TRUE(nemora::testing::clickThroughWindow(&sideCheckbox(bar)));
    ASSERT_EQ(toggled.count(), 1);
    // The bar was already selected, so the click clears it and the signal carries false.
    EXPECT_FALSE(toggled[0][0].toBool());
}

}  // namespace

}  // namespace conflict_side_toggle_bar_tests
