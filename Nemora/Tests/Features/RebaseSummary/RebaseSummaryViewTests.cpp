// The rebase summary: how each range-diff patch line is read, what the sheet
// shows of each entry, how it opens and closes with the screen state, and a
// real rebase that drops one commit and changes another.
#include "Features/RebaseSummary/RebaseSummaryView.h"

#include "Core/Git/RepositoryActions.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "Features/RebaseSummary/RangeDiffPatchLine.h"
#include "Features/RebaseSummary/RebaseSummaryPresenter.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"
#include "Support/NamedChild.h"
#include "Support/GitSessionWorld.h"
#include "Support/TaskWait.h"
#include "Support/WindowClick.h"

#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace rebase_summary_view_tests {

using namespace nemora;
using kelvane::RangeDiffEntry;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using Kind = RangeDiffPatchLine::Kind;
using Change = RangeDiffEntry::Change;

namespace {

// The hashes are optional because a dropped commit has no new one and an added commit no old one.
// The subject is fixed, as these tests tell entries apart by change, hashes and patch.
RangeDiffEntry entry(Change change, std::optional<std::string> oldCommit, std::optional<std::string> newCommit,
                     std::string patch = {}) {
    RangeDiffEntry e;
    e.change = change;
    e.oldCommit = std::move(oldCommit);
    e.newCommit = std::move(newCommit);
    e.subject = "subject";
    e.patch = std::move(patch);
    return e;
}

RebaseSummary summaryOf(std::vector<RangeDiffEntry> entries) {
    // A fresh id per call, so two summaries differ even when their entries are equal.
    return RebaseSummary{QUuid::createUuid(), std::move(entries)};
}

}  // namespace

// Four leading spaces are stripped as indentation, then the first column is the outer diff and the
// second the inner one. "    +-both columns" becomes "+-both columns" and counts as added by its
// outer plus. "     -the commit removes" keeps one blank outer column, so the inner minus makes it
// commitRemoves. With three spaces nothing is stripped, so "   -x" has two blank columns and is
// context.
TEST(RangeDiffPatchLineTest, TheOuterColumnWinsAndTheInnerOneSpeaksWhenItIsBlank) {
    const struct {
        QString line;
        Kind kind;
        QString text;
    } cases[] = {
        {"    -old only", Kind::removed, "-old only"},
        {"    + new only", Kind::added, "+ new only"},
        {"    +-both columns", Kind::added, "+-both columns"},
        {"    @@ a.txt: hunk", Kind::hunkHeader, "@@ a.txt: hunk"},
        {"     @@ -1,3 +1,3 @@", Kind::hunkHeader, " @@ -1,3 +1,3 @@"},
        {"     -the commit removes", Kind::commitRemoves, " -the commit removes"},
        {"     +the commit adds", Kind::commitAdds, " +the commit adds"},
        {"      unchanged context", Kind::context, "  unchanged context"},
        {"     x", Kind::context, " x"},
        {"     ", Kind::context, " "},
        {"    ", Kind::context, ""},
        {"", Kind::context, ""},
        // Three spaces are no indentation of range-diff's: they stay.
        {"   -x", Kind::context, "   -x"},
        {"    ## Metadata ##", Kind::context, "## Metadata ##"},
    };
    for (const auto& c : cases) {
        // The quotes make leading and trailing spaces visible in a failure message, where several
        // cases differ by nothing else.
        SCOPED_TRACE(("\"" + c.line + "\"").toStdString());
        const RangeDiffPatchLine line(c.line);
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_EQ(line.text, c.text);
    }
}

TEST(RangeDiffPatchLineTest, ParsingSplitsAtEveryNewlineAndATrailingOneGivesAnEmptyLastLine) {
    // Two newlines give three lines: "    -a", "     +b" and the empty rest after the last
    // newline.
    EXPECT_EQ(RangeDiffPatchLine::parse(u"    -a\n     +b\n"),
              (std::vector<RangeDiffPatchLine>{{Kind::removed, "-a"}, {Kind::commitAdds, " +b"}, {Kind::context, ""}}));
    // Empty input still gives one empty context line, not an empty list.
    EXPECT_EQ(RangeDiffPatchLine::parse(u""), (std::vector<RangeDiffPatchLine>{{Kind::context, ""}}));
}

// The dropped and added cases carry a patch on purpose: they must stay without children, so a
// patch alone does not make a row unfold.
TEST(RebaseSummaryViewTest, EachEntryShowsItsHashesAndOnlyAModifiedOneWithAPatchUnfolds) {
    const struct {
        const char* name;
        RangeDiffEntry entry;
        QString hashes;
        bool expandable;
    } cases[] = {
        {"modified", entry(Change::modified, "1a2b3c4", "5d6e7f8", "    -x\n    +y"), "1a2b3c4 → 5d6e7f8", true},
        {"modified without a patch", entry(Change::modified, "1a2b3c4", "5d6e7f8"), "1a2b3c4 → 5d6e7f8", false},
        {"dropped", entry(Change::removed, "1a2b3c4", std::nullopt, "    -x"), "1a2b3c4", false},
        {"added", entry(Change::added, std::nullopt, "5d6e7f8", "    +y"), "5d6e7f8", false},
        {"no hashes", entry(Change::unchanged, std::nullopt, std::nullopt), "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The arrow appears when both hashes exist; with one hash it stands alone, and with none
        // the text is empty.
        EXPECT_EQ(RebaseSummaryView::hashText(c.entry), c.hashes);
        RebaseSummaryView view(summaryOf({c.entry}));
        view.show();
        // The rows need a laid-out, visible view before their rectangles can be used as click
        // targets.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_EQ(view.entries()->topLevelItemCount(), 1);
        auto* item = view.entries()->topLevelItem(0);
        EXPECT_EQ(item->childCount() > 0, c.expandable);
        // A click anywhere on the row unfolds it, a second folds it again.
        const QPoint onSubject = view.entries()->visualItemRect(item).center();
        // visualItemRect() gives viewport coordinates, so the click goes to the viewport and not
        // to the tree widget around it.
        QTest::mouseClick(view.entries()->viewport(), Qt::LeftButton, {}, onSubject);
        EXPECT_EQ(item->isExpanded(), c.expandable);
        QTest::mouseClick(view.entries()->viewport(), Qt::LeftButton, {}, onSubject);
        // For a row without children both clicks leave it folded.
        EXPECT_FALSE(item->isExpanded());
    }
}

TEST(RebaseSummaryViewTest, TheSubtitleCountsChangedAndDroppedButNotAdded) {
    // One modified and one removed entry give the subtitle its 1 and 1. The added and the
    // unchanged entry enter neither number, yet all four get a row.
    RebaseSummaryView view(summaryOf({entry(Change::modified, "a", "b", "    -x"), entry(Change::removed, "c", {}),
                                      entry(Change::added, {}, "d"), entry(Change::unchanged, "e", "f")}));
    EXPECT_EQ(view.subtitle()->text(), Localized(QStringLiteral("rebaseSummary.subtitle"), 1, 1));
    EXPECT_EQ(view.entries()->topLevelItemCount(), 4);
}

TEST(RebaseSummaryPresenterTest, TheSheetFollowsTheStoredSummaryAndEscapeClearsIt) {
    // The bare state object is enough here: the presenter needs no session or repository to open
    // and close its sheet.
    RepositoryUIState ui;
    QWidget host;
    host.show();
    RebaseSummaryPresenter presenter(ui, &host);
    EXPECT_EQ(presenter.sheet(), nullptr);

    ui.setRebaseSummary(summaryOf({entry(Change::modified, "a", "b", "    -x\n    +y")}));
    ASSERT_NE(presenter.sheet(), nullptr);
    // Tracks the widget's lifetime, so the wait after Escape ends when the sheet is really
    // destroyed.
    QPointer<RebaseSummaryView> sheet = presenter.sheet();
    // Unfolded so that the folded first row after the next summary shows that the expansion was
    // not carried over.
    sheet->entries()->topLevelItem(0)->setExpanded(true);

    // A newer summary replaces the rows, folded, in the same sheet.
    ui.setRebaseSummary(summaryOf({entry(Change::modified, "c", "d", "    -x"), entry(Change::removed, "e", {})}));
    EXPECT_EQ(presenter.sheet(), sheet.data());
    EXPECT_EQ(sheet->entries()->topLevelItemCount(), 2);
    EXPECT_FALSE(sheet->entries()->topLevelItem(0)->isExpanded());

    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.data()));
    QTest::keyClick(sheet.data(), Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return sheet.isNull(); }));
    // Closing by key must also empty the stored summary; otherwise the state would still ask for a
    // sheet that is gone.
    EXPECT_FALSE(ui.rebaseSummary().has_value());
    EXPECT_EQ(presenter.sheet(), nullptr);
}

// Over real git: the feature branch has three commits; main meanwhile took the
// third one's very patch and changed a line next to the second one's.
TEST(RebaseSummaryViewGitTest, ARebaseThatDropsOneCommitAndChangesAnotherShowsBoth) {
    nemora::testing::GitSessionWorld w;
    kelvane::testing::GitFixture& fixture = w.fixture;
    // Five short lines, so that edits to the first and third lie within the same hunk's context
    // but do not touch each other.
    fixture.commitFile("a.txt", "a\nb\nc\nd\ne\n", "base");
    fixture.commitFile("c.txt", "x\n", "base c");
    fixture.gitOK({"checkout", "-q", "-b", "feature"});
    fixture.commitFile("f.txt", "one\n", "add f");
    fixture.commitFile("a.txt", "a\nb\nC\nd\ne\n", "edit c");
    fixture.commitFile("c.txt", "y\n", "edit x");
    fixture.gitOK({"checkout", "-q", "main"});
    fixture.commitFile("a.txt", "A\nb\nc\nd\ne\n", "edit a");
    // Makes the same change from x to y as the feature branch's "edit x", so the rebase finds that
    // patch upstream already and drops the commit.
    fixture.commitFile("c.txt", "y\n", "edit x on main");
    // The rebase below names main but not feature, so feature has to be the branch checked out.
    fixture.gitOK({"checkout", "-q", "feature"});

    // Opened after the history is complete, so the session loads the final branches.
    RepositorySession& session = w.openLoaded({}, 100);
    {
        // The inner scope destroys presenter and host before the session shuts down, because the
        // presenter works on the session's UI state.
        QWidget host;
        host.show();
        RebaseSummaryPresenter presenter(session.uiState(), &host);

        const bool rebased = nemora::testing::waitForTask(
            session.actions().rebase(std::nullopt, "main", AnalyticsSource::contextMenu));
        // A failed rebase prints the alerts, which hold the reason the bare false lacks.
        ASSERT_TRUE(rebased) << w.alerts.messages().join("\n").toStdString();
        ASSERT_TRUE(processEventsUntil([&] { return presenter.sheet() != nullptr; }));

        RebaseSummaryView& sheet = *presenter.sheet();
        // A reference into the sheet's own summary, so it must not be used after the sheet closes
        // below.
        const auto& entries = sheet.summary().entries;
        std::vector<std::pair<Change, std::string>> seen;
        for (const auto& e : entries) seen.emplace_back(e.change, e.subject);
        // Entries come in commit order, oldest first, and the dropped commit keeps its place.
        EXPECT_EQ(seen, (std::vector<std::pair<Change, std::string>>{
                            {Change::unchanged, "add f"}, {Change::modified, "edit c"}, {Change::removed, "edit x"}}));
        EXPECT_EQ(sheet.subtitle()->text(), Localized(QStringLiteral("rebaseSummary.subtitle"), 1, 1));
        // Only the changed commit unfolds, into its range-diff patch.
        EXPECT_EQ(sheet.entries()->topLevelItem(0)->childCount(), 0);
        EXPECT_GT(sheet.entries()->topLevelItem(1)->childCount(), 0);
        EXPECT_EQ(sheet.entries()->topLevelItem(2)->childCount(), 0);
        // The dropped commit has an old hash and no new one, so its text is that hash without an
        // arrow.
        EXPECT_EQ(RebaseSummaryView::hashText(entries[2]), QString::fromStdString(*entries[2].oldCommit));

        EXPECT_TRUE(nemora::testing::clickThroughWindow(
            &nemora::testing::namedChild<SecondaryButton>(sheet, QStringLiteral("closeSummary"))));
        ASSERT_TRUE(processEventsUntil([&] { return presenter.sheet() == nullptr; }));
        EXPECT_FALSE(session.uiState().rebaseSummary().has_value());
    }
    session.shutdown();
    // Lets work still queued after the shutdown run while the world it refers to is alive.
    drainEvents();
}

}  // namespace rebase_summary_view_tests
