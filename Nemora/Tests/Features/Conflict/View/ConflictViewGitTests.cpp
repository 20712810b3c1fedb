// The conflict editor's screen over a real merge stopped on two executable
// files, each conflicted in two blocks written in the diff3 style: loading,
// ticking lines and sides, saving with the keyboard, closing, and the
// navigator and jumps that keep the three panes on one conflict.
#include "Features/Conflict/View/ConflictView.h"

#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Git/RepositorySession.h"
#include "DesignSystem/AccentSpinner.h"
#include "DesignSystem/Components/HoverActionButton.h"
#include "DesignSystem/Components/HoverActionButtonController.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/GlassBackground.h"
#include "DesignSystem/Tables/ScrollSyncState.h"
#include "Features/Conflict/Editor/ConflictViewModel.h"
#include "Features/Conflict/View/ConflictCompareView.h"
#include "Features/Conflict/View/ConflictLineTable.h"
#include "Features/Conflict/View/ConflictOutputView.h"
#include "Features/Conflict/View/ConflictPaneModel.h"
#include "Features/Conflict/View/ConflictSideToggleBar.h"
#include "Features/Conflict/View/ConflictTableCoordinator.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/NamedChild.h"
#include "Support/GitFixture.h"
#include "Support/GitSessionWorld.h"
#include "Support/StubConflictRounds.h"
#include "Support/TaskWait.h"
#include "Support/SideBarOriginTexts.h"
#include "Support/WindowClick.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace conflict_view_git_tests {

using namespace nemora;
using nemora::testing::clickThroughWindow;
using nemora::testing::namedChild;
using nemora::testing::processEventsUntil;
using nemora::testing::unreachableButtons;

namespace {

constexpr int lineCount = 60;
constexpr int firstConflict = 10;   // 1-based lines changed on both sides
constexpr int secondConflict = 45;

// Line n is "line n", but for the two conflicted lines of each side.
std::string text(const std::string& side) {
    // Any side other than "ours" or "theirs", such as the empty one used for the base commit,
    // gives the 60 plain lines. Each real side doubles one of its two conflicted lines and has 61,
    // so the second conflict falls on different rows in the two panes.
    std::string out;
    for (int n = 1; n <= lineCount; ++n) {
        if (side == "ours" && n == firstConflict) out += "ours a1\nours a2\n";
        else if (side == "ours" && n == secondConflict) out += "ours b\n";
        else if (side == "theirs" && n == firstConflict) out += "theirs a\n";
        else if (side == "theirs" && n == secondConflict) out += "theirs b1\ntheirs b2\n";
        else out += "line " + std::to_string(n) + "\n";
    }
    return out;
}

std::string resolved(const std::string& first, const std::string& second) {
    // The file expected after a save. Both arguments replace a whole line and must bring their own
    // line feeds: two lines for each conflict give 58 + 4 = 62 lines.
    std::string out;
    for (int n = 1; n <= lineCount; ++n) {
        if (n == firstConflict) out += first;
        else if (n == secondConflict) out += second;
        else out += "line " + std::to_string(n) + "\n";
    }
    return out;
}

GitFile unstaged(const std::string& path) {
    return GitFile::unstaged(kelvane::WorkingTreeFile(path, std::nullopt, kelvane::GitChangeType::conflicted()));
}

// Builds the stopped merge, then the session, the view model and the view, each resting on the one
// before. The helpers read what the tables show and act through widgets, so a test covers the path
// from a click to the repository.
struct Screen : nemora::testing::GitSessionWorld {
    std::shared_ptr<nemora::testing::StubConflictRounds> rounds = std::make_shared<nemora::testing::StubConflictRounds>();
    std::unique_ptr<ConflictViewModel> model;
    std::unique_ptr<ConflictView> view;
    std::vector<std::optional<GitFile>> hostSelections;

    // The incoming branch must leave main after the base commit and before ours is committed; only
    // then do both sides change the same lines of a common base and make the merge stop.
    explicit Screen(const std::string& incoming = "feature") {
        // Set before the merge, because git writes the markers at that moment. The diff3 style
        // adds the base text after a "|||||||" line, which is checked below.
        fixture.gitOK({"config", "merge.conflictStyle", "diff3"});
        commitAll("", "base", true);
        fixture.gitOK({"checkout", "-q", "-b", incoming});
        commitAll("theirs", "theirs", false);
        fixture.gitOK({"checkout", "-q", "main"});
        commitAll("ours", "ours", false);
        // The merge has to fail: a clean one would leave no unmerged entries and no conflict for
        // the editor to load.
        EXPECT_NE(fixture.git({"merge", incoming}).exitCode, 0);
        EXPECT_NE(fixture.read("f").find("|||||||"), std::string::npos) << "a diff3 conflict";

        // Opened only after the merge has stopped, so the session loads a repository that is
        // already in conflict. The factory from `rounds` makes the AI rounds scripted and recorded
        // by the test.
        openLoaded(rounds->factory());
        model = std::make_unique<ConflictViewModel>(*session);
        view = std::make_unique<ConflictView>(*model);
        QObject::connect(view.get(), &ConflictView::currentFileChosen,
                         [this](const std::optional<GitFile>& file) { hostSelections.push_back(file); });
        view->resize(1000, 760);
        view->show();
    }
    // Taken down from the user to the used: the view refers to the model and the model to the
    // session. Draining last lets leftover events run while the base class with the repository
    // still exists.
    ~Screen() {
        view.reset();
        model.reset();
        session.reset();
        nemora::testing::drainEvents();
    }

    void commitAll(const std::string& side, const std::string& message, bool executable) {
        // Both files get the same text and so conflict in the same two places, which lets a test
        // switch from one to the other and expect equal hunk counts.
        for (const auto* path : {"f", "g"}) {
            fixture.write(path, text(side));
            // Only the base commit sets the executable bit. The first test later expects mode
            // 100755 both in the index and on disk, so it must survive the merge and the save.
            if (executable) {
                std::filesystem::permissions(fixture.repo() / path, std::filesystem::perms::owner_exec,
                                             std::filesystem::perm_options::add);
            }
        }
        fixture.gitOK({"add", "--", "f", "g"});
        fixture.gitOK({"commit", "-q", "-m", message});
    }

    void open(const std::string& path) {
        view->setCurrentFile(unstaged(path));
        // A failed ASSERT in a helper returns from the helper only, not from the test that called
        // it, so the lines after a failed open would still run.
        ASSERT_TRUE(processEventsUntil([&] { return !view->isLoadRunning(); }));
    }

    ConflictCompareView& side(bool theirs) const {
        return namedChild<ConflictCompareView>(*view, QString::fromLatin1(theirs ? "theirsPane" : "oursPane"));
    }
    ConflictOutputView& output() const { return namedChild<ConflictOutputView>(*view, QStringLiteral("outputPane")); }
    // The output pane's navigator arrow, "previousConflictButton" or "nextConflictButton".
    QToolButton& arrow(const char* name) const {
        return namedChild<QToolButton>(output(), QString::fromLatin1(name));
    }
    // The checkbox of a side's bar.
    QCheckBox& sideCheckbox(bool theirs) const {
        // Both side panes use the same object names for their bars and checkboxes, so the search
        // has to start from the pane and not from the view.
        const auto& bar = namedChild<ConflictSideToggleBar>(side(theirs), QStringLiteral("toggleBar"));
        return namedChild<QCheckBox>(bar, QStringLiteral("sideCheckbox"));
    }

    ConflictLineTable& table(ConflictPane pane) const {
        switch (pane) {
        case ConflictPane::ours: return side(false).table();
        case ConflictPane::theirs: return side(true).table();
        case ConflictPane::output: return output().table();
        }
        return output().table();
    }
    // The rows the table has really adopted, as opposed to model->pane(), which is what the view
    // model offers. Comparing both shows whether an update got through.
    const std::vector<ConflictRow>& rows(ConflictPane pane) const { return table(pane).coordinator().model().rows(); }

    // A pane's rows as the file they make (the last row is what follows the final line feed).
    std::string paneText(ConflictPane pane) const {
        // Line feeds go only between rows. A file "a\nb\n" is shown as the rows "a", "b" and an
        // empty one, and joining them gives the same bytes back.
        std::string joined;
        const auto& shown = rows(pane);
        for (std::size_t i = 0; i < shown.size(); ++i) joined += (i ? "\n" : "") + shown[i].text();
        return joined;
    }
    std::string outputText() const { return paneText(ConflictPane::output); }
    // Which conflict of how many the navigator shows.
    QString progress() const {
        return output().findChild<QLabel*>(QStringLiteral("conflictProgress"))->text();
    }

    // A line's own action and the select-all action can sit on different rows of a hunk, so the
    // flag says which of them to compare. If nothing matches, the test is marked as failed and -1
    // is returned, which gives an invalid index.
    int rowOf(ConflictPane pane, const ConflictToggleAction& action, bool selectAll = false) const {
        const auto& shown = rows(pane);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if ((selectAll ? shown[i].selectAllAction() : shown[i].toggleAction()) == action) return static_cast<int>(i);
        }
        ADD_FAILURE() << "no row for the action";
        return -1;
    }

    // Moves the mouse onto the line's row and presses the hover button there.
    void tickWithHoverButton(ConflictPane pane, const ConflictToggleAction& action) {
        ConflictLineTable& shown = table(pane);
        // Looked up anew for each tick, since an earlier tick may have changed the number of rows
        // above this one.
        const int row = rowOf(pane, action);
        // The row has to be in view before the mouse move. The position passed next is in content
        // coordinates, row * 20 + 10, so it needs no correction for the scrolling done here.
        shown.scrollTo(shown.model()->index(row, 0));
        shown.coordinator().handleMouseMoved(QPointF(60, row * 20.0 + 10));
        HoverActionButton& button = *shown.coordinator().hoverButton().button();
        ASSERT_TRUE(button.isVisible());
        QTest::mousePress(&button, Qt::LeftButton);
        QTest::mouseRelease(&button, Qt::LeftButton);
        // Hides the hover button again, so the next tick can't find it left over from this row.
        shown.coordinator().handleMouseExited();
    }

    void clickHunkCheckbox(ConflictPane pane, const ConflictToggleAction& action) {
        ConflictLineTable& shown = table(pane);
        const QModelIndex box = shown.model()->index(rowOf(pane, action, true), ConflictPaneModel::checkboxColumn);
        // Scrolls first and takes visualRect afterwards, because that rectangle is relative to the
        // viewport and would be out of date the other way round.
        shown.scrollTo(box, QAbstractItemView::PositionAtCenter);
        QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, shown.visualRect(box).center());
    }

    void press(QKeyCombination key) {
        view->activateWindow();
        view->setFocus();
        // Qt delivers window shortcuts only to the active window, so a key sent before activation
        // could be lost and look like an ignored shortcut.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        QTest::keyClick(view.get(), key.key(), key.keyboardModifiers());
    }

    // Takes a position among the hunks still open, not an id. Once a block is settled and the file
    // is loaded again, index 0 names the next one; at() throws when there is no such hunk.
    int hunkID(std::size_t index) const { return model->hunks().at(index).id; }

    // The pane's scroll value that centres the hunk's first row.
    int centred(ConflictPane pane, int id) const {
        // Worked out for each pane, since the same conflict starts on different rows: the second
        // one at row 45 in ours, whose first conflict has two lines, and at row 44 in theirs. With
        // a 400-pixel viewport that is 900 - 190 = 710 and 880 - 190 = 690. The id must be present
        // in the pane, as its position is dereferenced unchecked.
        ConflictLineTable& shown = table(pane);
        const int row = model->pane(pane).hunkRanges[static_cast<std::size_t>(
                                                         *model->pane(pane).hunkRanges.position(id))]
                            .second.lowerBound;
        const int viewport = shown.viewport()->height();
        return std::clamp(static_cast<int>(std::lround(row * 20 - (viewport - 20) * 0.5)), 0,
                          shown.verticalScrollBar()->maximum());
    }
};

TEST(ConflictViewGitTest, TicksOfLinesAndASideSavedWithCtrlSAreWrittenStagedAndKeepTheMode) {
    Screen s;
    // Calls setCurrentFile directly instead of open(), which would wait for the load and leave no
    // moment to see the spinner.
    s.view->setCurrentFile(unstaged("f"));
    EXPECT_TRUE(s.view->findChild<AccentSpinner*>(QStringLiteral("loadingSpinner"))->isVisible());
    EXPECT_TRUE(s.view->findChild<GlassBackground*>(QStringLiteral("topBar"))->isVisible())
        << "the bar stays over the spinner";
    ASSERT_TRUE(processEventsUntil([&] { return !s.view->isLoadRunning(); }));
    EXPECT_FALSE(s.view->findChild<AccentSpinner*>(QStringLiteral("loadingSpinner"))->isVisible());
    ASSERT_EQ(s.model->hunks().size(), 2u);

    // Each side pane shows its whole version; the output its unresolved file.
    const auto texts = [&](ConflictPane pane) { return s.paneText(pane); };
    EXPECT_EQ(texts(ConflictPane::ours), text("ours"));
    EXPECT_EQ(texts(ConflictPane::theirs), text("theirs"));
    EXPECT_EQ(s.rows(ConflictPane::output).size(), s.model->pane(ConflictPane::output).rows.size());
    EXPECT_EQ(s.progress(), QStringLiteral("1 of 2"));

    const int first = s.hunkID(0);
    const int second = s.hunkID(1);
    // In click order: theirs' line first, then ours' second line.
    s.tickWithHoverButton(ConflictPane::theirs, ConflictToggleAction::line(first, 0, ConflictSide::theirs));
    // Line indexes are 0-based, so this is "ours a2" while "ours a1" stays out. Ours comes second
    // in the result because it was ticked second.
    s.tickWithHoverButton(ConflictPane::ours, ConflictToggleAction::line(first, 1, ConflictSide::ours));
    EXPECT_FALSE(s.model->canSave());
    EXPECT_FALSE(s.view->findChild<PrimaryButton*>(QStringLiteral("saveButton"))->isEnabled());

    // With the second hunk still open, Ctrl+S writes nothing.
    const std::string before = s.fixture.read("f");
    s.press(Qt::CTRL | Qt::Key_S);
    // Lets a wrongly started save reach the disk before the file is compared; without it the check
    // could pass simply by being too early.
    nemora::testing::drainEvents();
    EXPECT_EQ(s.fixture.read("f"), before);
    // `ls-files -u` lists only unmerged entries, so any output means that git still sees the file
    // as in conflict.
    EXPECT_NE(s.fixture.gitOK({"ls-files", "-u", "--", "f"}), "");

    s.clickHunkCheckbox(ConflictPane::theirs, ConflictToggleAction::all(second, ConflictSide::theirs));
    ASSERT_TRUE(s.model->canSave());
    EXPECT_TRUE(s.view->findChild<PrimaryButton*>(QStringLiteral("saveButton"))->isEnabled());
    // The output pane shows what will be written.
    const std::string expected = resolved("theirs a\nours a2\n", "theirs b1\ntheirs b2\n");
    EXPECT_EQ(s.outputText(), expected);

    s.press(Qt::CTRL | Qt::Key_S);
    // Waits for the index and not for the file's text, as the save is complete only when the
    // unmerged entries are gone.
    ASSERT_TRUE(processEventsUntil([&] { return s.fixture.gitOK({"ls-files", "-u", "--", "f"}).empty(); }));
    EXPECT_TRUE(s.alerts.messages().isEmpty()) << s.alerts.messages().join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(s.fixture.read("f"), expected);
    // ":0:f" is the resolved entry in the index, so this compares what would be committed, apart
    // from the file on disk checked above.
    EXPECT_EQ(s.fixture.gitOK({"show", ":0:f"}), expected);
    // The first six characters of `ls-files -s` are the file mode, and 100755 is git's mode for an
    // executable file.
    EXPECT_EQ(s.fixture.gitOK({"ls-files", "-s", "--", "f"}).substr(0, 6), "100755");
    EXPECT_NE(std::filesystem::status(s.fixture.repo() / "f").permissions() & std::filesystem::perms::owner_exec,
              std::filesystem::perms::none);
    nemora::testing::drainEvents();
}

TEST(ConflictViewGitTest, EscapeDeselectsTheFileWithoutSavingAndHidesTheBar) {
    Screen s;
    s.open("f");
    const std::string before = s.fixture.read("f");
    s.press(Qt::Key_Escape);
    // Exactly one notice must reach the host, carrying no file, so that it can clear its own
    // selection.
    ASSERT_EQ(s.hostSelections.size(), 1u);
    EXPECT_EQ(s.hostSelections.front(), std::nullopt);
    EXPECT_EQ(s.view->currentFile(), std::nullopt);
    ASSERT_TRUE(processEventsUntil([&] { return !s.view->isLoadRunning(); }));
    EXPECT_FALSE(s.view->findChild<GlassBackground*>(QStringLiteral("topBar"))->isVisible());
    EXPECT_TRUE(s.model->hunks().empty());
    EXPECT_FALSE(s.view->findChild<PrimaryButton*>(QStringLiteral("resolveWithAIButton"))->isEnabled());
    // isVisibleTo asks whether the arrow itself is hidden within the pane. isVisible would also be
    // false when just a parent is hidden and would prove less.
    EXPECT_FALSE(s.arrow("previousConflictButton").isVisibleTo(&s.output())) << "no navigator";
    EXPECT_EQ(s.fixture.read("f"), before);
}

TEST(ConflictViewGitTest, TheNavigatorWrapsBothWaysAndJumpsEveryPane) {
    Screen s;
    s.open("f");
    ConflictOutputView& output = s.output();
    ASSERT_TRUE(s.arrow("previousConflictButton").isVisibleTo(&output));
    const int second = s.hunkID(1);

    // Up from the first conflict goes to the last.
    ASSERT_TRUE(clickThroughWindow(&s.arrow("previousConflictButton")));
    EXPECT_EQ(s.progress(), QStringLiteral("2 of 2"));
    EXPECT_EQ(s.view->scrollState().jumpToHunkID(), second);
    // Each pane is held against its own target, because the conflict starts on different rows in
    // them. Equal scroll values would be the wrong thing to expect.
    for (const auto pane : allConflictPanes) {
        EXPECT_TRUE(processEventsUntil([&] {
            return s.table(pane).verticalScrollBar()->value() == s.centred(pane, second);
        })) << static_cast<int>(pane);
    }
    // Down from the last goes to the first.
    ASSERT_TRUE(clickThroughWindow(&s.arrow("nextConflictButton")));
    EXPECT_EQ(s.progress(), QStringLiteral("1 of 2"));
    EXPECT_EQ(s.view->scrollState().jumpToHunkID(), s.hunkID(0));
    // After wrapping in both directions, this is the plain step forward from the first conflict to
    // the second.
    ASSERT_TRUE(clickThroughWindow(&s.arrow("nextConflictButton")));
    EXPECT_EQ(s.progress(), QStringLiteral("2 of 2"));
}

TEST(ConflictViewGitTest, EveryButtonOfTheBarsTakesAClickThroughTheWindow) {
    // The last model run left a suggestion for f's second block.
    ConflictBatchResolveProgress progress;
    // Declared after `progress`, so it is destroyed first: the session keeps a pointer to that
    // local object until it is set back to null further down.
    Screen s;
    ConflictResolveSummary summary;
    summary.hunkCount = 2;
    summary.manualCount = 2;
    // One entry for each block, in order: nothing for the first, a suggestion for the second. The
    // button for suggestions has something to offer only because of this entry.
    summary.suggestions = {std::nullopt, ConflictSuggestion{"Keep both.", 0.8, {"ours b", "theirs b1"}, {}}};
    progress.setFiles({{*unstaged("f").workingTreeFile(), ConflictBatchResolveProgress::FileState::needsReview(summary),
                        std::nullopt}});
    progress.finish(ConflictBatchResolveProgress::Finish::needsAttention);
    s.session->uiState().setBatchResolve(&progress);
    s.open("f");
    EXPECT_EQ(unreachableButtons(s.view.get()), QStringList());

    ASSERT_TRUE(s.view->findChild<PrimaryButton*>(QStringLiteral("suggestionsButton"))->isVisible());
    // Closed first, whatever the load left it at, so that finding it open afterwards can only come
    // from the click.
    s.model->setIsSuggestionsPresented(false);
    ASSERT_TRUE(clickThroughWindow(s.view->findChild<PrimaryButton*>(QStringLiteral("suggestionsButton"))));
    EXPECT_TRUE(s.model->isSuggestionsPresented());
    s.model->setIsSuggestionsPresented(false);

    ASSERT_TRUE(clickThroughWindow(&s.arrow("nextConflictButton")));
    EXPECT_EQ(s.progress(), QStringLiteral("2 of 2"));
    ASSERT_TRUE(clickThroughWindow(&s.arrow("previousConflictButton")));
    EXPECT_EQ(s.progress(), QStringLiteral("1 of 2"));

    // Ticking the whole of theirs settles both conflicts at once, which is what makes the save
    // below possible. The result must equal theirs' complete file, as all other lines are the same
    // on both sides.
    ASSERT_TRUE(clickThroughWindow(&s.sideCheckbox(true)));
    ASSERT_TRUE(s.model->canSave());
    ASSERT_TRUE(clickThroughWindow(s.view->findChild<PrimaryButton*>(QStringLiteral("saveButton"))));
    EXPECT_TRUE(processEventsUntil([&] { return s.fixture.gitOK({"ls-files", "-u", "--", "f"}).empty(); }));
    EXPECT_EQ(s.fixture.read("f"), text("theirs"));
    // Lets go of the local progress object before g is opened and a new run is started from there.
    s.session->uiState().setBatchResolve(nullptr);

    s.open("g");
    EXPECT_EQ(unreachableButtons(s.view.get()), QStringList());
    ASSERT_TRUE(clickThroughWindow(s.view->findChild<PrimaryButton*>(QStringLiteral("resolveWithAIButton"))));
    EXPECT_TRUE(processEventsUntil([&] { return !s.rounds->roundPaths.empty(); }));
    // Stops the test when no round was recorded, since front() on an empty list is undefined.
    ASSERT_FALSE(s.rounds->roundPaths.empty());
    EXPECT_EQ(s.rounds->roundPaths.front(), std::vector<std::string>{"g"});
    nemora::testing::drainEvents();

    // Drops what earlier steps reported, so the single entry expected below belongs to the close
    // button.
    s.hostSelections.clear();
    auto& closeButton = namedChild<SecondaryButton>(*s.view, QStringLiteral("closeButton"));
    ASSERT_TRUE(clickThroughWindow(&closeButton));
    EXPECT_EQ(s.hostSelections, std::vector<std::optional<GitFile>>{std::nullopt});
    EXPECT_EQ(s.view->currentFile(), std::nullopt);
}

TEST(ConflictViewGitTest, TheOutputHeaderCoversNoLine) {
    Screen s;
    s.open("f");
    ConflictOutputView& output = s.output();
    ConflictLineTable& table = output.table();
    ASSERT_GT(output.headerHeight(), 0);
    // The header's height is kept free above the viewport, so the rows start under it. The check
    // below repeats this with the first row itself, mapped into the pane's coordinates.
    EXPECT_EQ(table.viewport()->geometry().top(), output.headerHeight());
    // The first row's top, in the pane, is below the header's bottom.
    const QRect firstRow = table.visualRect(table.model()->index(0, 0));
    const QPoint top = table.viewport()->mapTo(&output, firstRow.topLeft());
    EXPECT_GE(top.y(), output.headerHeight());
}

TEST(ConflictViewGitTest, ScrollingAHunkToTheMiddleMovesTheNavigatorAndAGapDoesNot) {
    Screen s;
    s.open("f");
    ConflictLineTable& ours = s.table(ConflictPane::ours);
    // Until the table is laid out its scroll range is 0, and setValue would be clamped to 0
    // without moving anything.
    ASSERT_TRUE(processEventsUntil([&] { return ours.verticalScrollBar()->maximum() > 0; }));
    ASSERT_EQ(s.progress(), QStringLiteral("1 of 2"));

    // A user scroll that puts the second hunk's first row in the middle.
    ours.verticalScrollBar()->setValue(s.centred(ConflictPane::ours, s.hunkID(1)));
    EXPECT_EQ(s.progress(), QStringLiteral("2 of 2"));

    // Half way between the hunks: a gap, nothing reported.
    ours.verticalScrollBar()->setValue((s.centred(ConflictPane::ours, s.hunkID(0)) +
                                        s.centred(ConflictPane::ours, s.hunkID(1))) / 2);
    // With no hunk in the middle the last report stands: the navigator neither goes back to the
    // first conflict nor picks the nearest one.
    EXPECT_EQ(s.progress(), QStringLiteral("2 of 2"));
}

TEST(ConflictViewGitTest, ASuggestionsShowClosesTheSheetAndJumpsAllThreePanes) {
    Screen s;
    s.open("f");
    s.model->setIsSuggestionsPresented(true);
    // The argument counts from 0, so 1 is the second conflict and the navigator shows "2 of 2".
    s.view->showSuggestedConflict(1);
    EXPECT_FALSE(s.model->isSuggestionsPresented());
    EXPECT_EQ(s.progress(), QStringLiteral("2 of 2"));
    for (const auto pane : allConflictPanes) {
        EXPECT_TRUE(processEventsUntil([&] {
            return s.table(pane).verticalScrollBar()->value() == s.centred(pane, s.hunkID(1));
        })) << static_cast<int>(pane);
    }
    // Past the hunks: ignored.
    const int version = s.view->scrollState().jumpVersion();
    // There are only two hunks, so index 5 names none. The unchanged jump version shows that no
    // jump was requested at all, and not merely that the panes stayed where they were.
    s.view->showSuggestedConflict(5);
    EXPECT_EQ(s.view->scrollState().jumpVersion(), version);
}

TEST(ConflictViewGitTest, ANewFileWhileALoadRunsWinsAndTheNavigatorStartsAtTheFirstConflict) {
    Screen s;
    s.open("f");
    // Moves off the first conflict, so that "1 of 2" at the end proves a restart and not just an
    // untouched navigator.
    ASSERT_TRUE(clickThroughWindow(&s.arrow("nextConflictButton")));
    ASSERT_EQ(s.progress(), QStringLiteral("2 of 2"));

    s.view->setCurrentFile(unstaged("f"));  // the same file: nothing new
    EXPECT_FALSE(s.view->isLoadRunning());
    // Three changes with no event loop between them, so each comes while the load before it is
    // unfinished. Going back to f in the middle also makes sure that the last request wins, and
    // not merely a different file.
    s.view->setCurrentFile(unstaged("g"));
    s.view->setCurrentFile(unstaged("f"));
    s.view->setCurrentFile(unstaged("g"));
    ASSERT_TRUE(processEventsUntil([&] { return !s.view->isLoadRunning(); }));
    // Leaves time for late results of the loads that were overtaken; if one were still accepted,
    // it would replace g here and fail the checks below.
    nemora::testing::drainEvents();
    ASSERT_NE(s.model->session(), nullptr);
    EXPECT_EQ(s.model->session()->filePath, "g");
    EXPECT_FALSE(s.model->isBusy());
    EXPECT_EQ(s.progress(), QStringLiteral("1 of 2"));
}

}  // namespace

namespace {

TEST(ConflictViewGitTest, ASidesCheckboxChoosesItEverywhereAndATallerBarPushesTheRowsDown) {
    Screen s;
    s.open("f");
    ConflictCompareView& ours = s.side(false);
    EXPECT_EQ(nemora::testing::originTexts(*ours.findChild<ConflictSideToggleBar*>(QStringLiteral("toggleBar"))).size(), 4)
        << "a commit on a branch";
    ASSERT_TRUE(clickThroughWindow(&s.sideCheckbox(false)));
    // One click must show in three places: the model's side state, the bar's own look and the
    // output, which becomes ours' complete file.
    EXPECT_TRUE(s.model->sides()[ConflictSide::ours].allSelected);
    EXPECT_TRUE(ours.findChild<ConflictSideToggleBar*>(QStringLiteral("toggleBar"))->isSelected());
    EXPECT_TRUE(s.model->canSave());
    EXPECT_EQ(s.outputText(), text("ours"));

    // The table starts below the editor's bar and the side's bar.
    const int inset = ours.table().viewport()->geometry().top();
    EXPECT_EQ(inset, ours.topInset() +
                         ours.findChild<ConflictSideToggleBar*>(QStringLiteral("toggleBar"))->sizeHint().height());
    QFont larger = ours.findChild<ConflictSideToggleBar*>(QStringLiteral("toggleBar"))->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    // Measured before the font changes, so that `grown` is the extra height alone and can be added
    // to the inset taken above.
    const int before = ours.findChild<ConflictSideToggleBar*>(QStringLiteral("toggleBar"))->sizeHint().height();
    ours.findChild<ConflictSideToggleBar*>(QStringLiteral("toggleBar"))->setFont(larger);
    // Qt handles the new font and layout through posted events, so the geometry is read only after
    // they have run.
    nemora::testing::drainEvents();
    const int grown = ours.findChild<ConflictSideToggleBar*>(QStringLiteral("toggleBar"))->sizeHint().height() - before;
    // If the bar had not grown, the last check would compare the inset with itself and prove
    // nothing.
    ASSERT_GT(grown, 0);
    EXPECT_EQ(ours.table().viewport()->geometry().top(), inset + grown);
}

// The incoming side's bar names its branch whole, or shortened in the middle
// with the whole name as its tooltip: never clipped at the pane's edge.
TEST(ConflictViewGitTest, TheSideBarsShowTheBranchWholeOrElidedWithATooltip) {
    Screen s("feature/greeting-card");
    s.open("f");
    // Wide, middling and narrow editors: the narrowest must shorten the name.
    for (const int width : {1000, 760, 560}) {
        SCOPED_TRACE(width);
        s.view->resize(width, 760);
        nemora::testing::drainEvents();
        auto* bar = s.side(true).findChild<ConflictSideToggleBar*>(QStringLiteral("toggleBar"));
        ASSERT_TRUE(bar);
        // The full name stays available at index 3 even when the label shows it shortened. value()
        // gives an empty string if the list is too short, so the check fails without a crash.
        EXPECT_EQ(nemora::testing::originTexts(*bar).value(3), QStringLiteral("feature/greeting-card"));
        auto* branch = bar->findChild<QLabel*>(QStringLiteral("conflictSideBranch"));
        ASSERT_TRUE(branch);
        ASSERT_TRUE(branch->isVisible());
        // The width at which shortening starts depends on the font, so either form is accepted
        // here, each with its own tooltip rule: none for the whole name, the full name for a
        // shortened one.
        const QString shown = branch->text();
        if (shown == QStringLiteral("feature/greeting-card")) {
            EXPECT_TRUE(branch->toolTip().isEmpty());
        } else {
            // 0x2026 is the ellipsis. At least three characters must survive at each end, as in
            // "fea…ard", which shows that the name was cut in the middle.
            EXPECT_TRUE(shown.startsWith(QStringLiteral("fea")) && shown.endsWith(QStringLiteral("ard")) &&
                        shown.contains(QChar(0x2026)))
                << shown.toStdString();
            EXPECT_EQ(branch->toolTip(), QStringLiteral("feature/greeting-card"));
        }
        // Drawn within the label, and the label within the bar's capsule.
        EXPECT_LE(branch->fontMetrics().horizontalAdvance(shown), branch->contentsRect().width());
        const QRect inBar(branch->mapTo(bar, QPoint(0, 0)), branch->size());
        EXPECT_TRUE(bar->rect().contains(inBar)) << inBar.right() << " past " << bar->rect().right();
    }
    s.view->resize(560, 760);
    nemora::testing::drainEvents();
    // Makes sure that the shortened form really occurs; otherwise the loop above could pass with
    // the whole name at each width.
    EXPECT_NE(s.side(true).findChild<QLabel*>(QStringLiteral("conflictSideBranch"))->text(),
              QStringLiteral("feature/greeting-card"))
        << "a narrow pane shortens the name";
}

}  // namespace

// "Resolve with AI" from the editor, wired to the selection as the window
// wires it: a run that leaves a block for review shows what it wrote, with
// its suggestion, and the review can be saved.
TEST(ConflictViewGitTest, AReviewLeftByTheModelIsLoadedIntoTheEditorThatAskedForIt) {
    Screen s;
    auto& selection = s.session->selection();
    // Connected before the file is selected, so the selection below is what loads the editor. The
    // view is the context object, and Qt drops the connection when it is destroyed.
    QObject::connect(&selection, &RepositorySelectionController::selectedFileChanged, s.view.get(),
                     [&] { s.view->setCurrentFile(selection.selectedFile()); });
    selection.setSelectedFile(unstaged("g"));
    ASSERT_TRUE(processEventsUntil([&] { return !s.view->isLoadRunning() && s.model->session(); }));
    ASSERT_EQ(s.model->hunks().size(), 2u);

    // The run settles the first block in the file and suggests the second.
    s.rounds->outcomes = {nemora::testing::StubConflictRounds::RoundOutcome::needsAttention};
    // Plays the model's part during the round: it settles the first block in the file on disk,
    // then reports the file with a suggestion for what is left.
    s.rounds->onRound = [&](const std::vector<kelvane::WorkingTreeFile>& files) {
        std::string written = s.fixture.read("g");
        const auto open = written.find("<<<<<<<");
        // Searching from the opening marker finds the end of the same block, and the line feed
        // after it ends the closing marker's line. Replacing up to close + 1 takes that line feed
        // too, so no blank line is left behind.
        const auto close = written.find('\n', written.find(">>>>>>>", open));
        written.replace(open, close + 1 - open, "both a\n");
        s.fixture.write("g", written);
        // The list holds one suggestion, matching the only block still in the file after the
        // rewrite above.
        ConflictResolveSummary summary{2, 1, 1, {ConflictSuggestion{"Keep both.", 0.8, {"ours b", "theirs b1"}, {}}}};
        s.session->uiState().batchResolve()->setFiles(
            {{files.front(), ConflictBatchResolveProgress::FileState::needsReview(summary), std::nullopt}});
    };
    ASSERT_TRUE(clickThroughWindow(s.view->findChild<PrimaryButton*>(QStringLiteral("resolveWithAIButton"))));
    // Waits for both conditions: two hunks falling to one shows that the rewritten file was loaded
    // again, and the second that this load has ended.
    ASSERT_TRUE(processEventsUntil([&] { return s.model->hunks().size() == 1 && !s.view->isLoadRunning(); }));
    ASSERT_EQ(s.model->suggestions().size(), 1u);

    // The block left over is now at index 0, though it was the second one before the run.
    s.model->applySuggestion(s.hunkID(0));
    ASSERT_TRUE(clickThroughWindow(s.view->findChild<PrimaryButton*>(QStringLiteral("saveButton"))));
    EXPECT_TRUE(processEventsUntil([&] { return s.fixture.gitOK({"ls-files", "-u", "--", "g"}).empty(); }));
    EXPECT_TRUE(s.alerts.messages().isEmpty()) << s.alerts.messages().join(QStringLiteral("; ")).toStdString();
    // The index must hold the model's text for the first block and the suggestion's two lines,
    // each ended by a line feed, for the second.
    EXPECT_EQ(s.fixture.gitOK({"show", ":0:g"}), resolved("both a\n", "ours b\ntheirs b1\n"));
}

}  // namespace conflict_view_git_tests
