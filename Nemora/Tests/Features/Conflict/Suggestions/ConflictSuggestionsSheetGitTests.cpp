// The suggestions sheet over the conflict editor's model and a real merge
// stopped on one file with six conflict blocks, of which the last model run
// left suggestions for the second and the fifth.
#include "Features/Conflict/Suggestions/ConflictSuggestionsSheet.h"

#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Utilities/Localized.h"
#include "DesignSystem/Components/PrimaryButton.h"
#include "DesignSystem/Components/SecondaryButton.h"
#include "DesignSystem/DesignKit.h"
#include "Features/Conflict/Editor/ConflictViewModel.h"
#include "Features/Conflict/Suggestions/ConflictConfidenceBadge.h"
#include "Features/Conflict/Suggestions/ConflictSuggestionPage.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/NamedChild.h"
#include "Support/GitFixture.h"
#include "Support/GitSessionWorld.h"
#include "Support/TaskWait.h"
#include "Support/WindowClick.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace conflict_suggestions_sheet_git_tests {

using namespace nemora;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;
using Progress = ConflictBatchResolveProgress;

namespace {

constexpr int lineCount = 30;
const std::vector<int> changedLines{1, 6, 11, 16, 21, 26};

// "w00" to "w29"; each side changes six lines far enough apart for six blocks.
std::string text(const std::string& side) {
    std::string result;
    for (int i = 0; i < lineCount; ++i) {
        result += (i < 10 ? "w0" : "w") + std::to_string(i);
        if (!side.empty() && std::find(changedLines.begin(), changedLines.end(), i) != changedLines.end()) {
            result += " " + side;
        }
        result += "\n";
    }
    return result;
}

GitFile unstaged(const std::string& path) {
    return GitFile::unstaged(kelvane::WorkingTreeFile(path, std::nullopt, kelvane::GitChangeType::conflicted()));
}

// The resolution is two lines built from one word, so "second" yields "second" and "second too".
// Tests can then look for both lines in order and tell them from the text of either side.
ConflictSuggestion suggestion(const std::string& line, std::vector<ConflictOutsideEdit> edits = {}) {
    return ConflictSuggestion{"Both sides renamed the word; keep the newer name.", 0.8, {line, line + " too"},
                              std::move(edits)};
}

// A repository stopped in a merge, with the model and sheet on top of it. The constructor leaves
// the merge conflicted and the session loaded; suggest() then plants a finished run and loads the
// file, and open() builds the sheet from what the model holds at that moment. A test that wants
// suggestions therefore calls suggest() before open().
struct Editor : nemora::testing::GitSessionWorld {
    // suggest() hands the session's UI state a pointer to this object, so it has to outlive the
    // session. As a member of the derived struct it would be destroyed before the base's session,
    // which is why the destructor resets the session itself.
    Progress progress;
    std::unique_ptr<ConflictViewModel> model;
    // Hunk indexes received through the sheet's show callback, in call order.
    std::vector<int> shown;
    std::unique_ptr<ConflictSuggestionsSheet> sheet;

    Editor() {
        // The base has to be committed before the branch is made, so that both sides share it. The
        // merge runs on main, which makes the main commit "ours" and the feature commit "theirs".
        fixture.commitFile("f.txt", text(""), "base");
        fixture.gitOK({"checkout", "-q", "-b", "feature"});
        fixture.commitFile("f.txt", text("theirs"), "theirs");
        fixture.gitOK({"checkout", "-q", "main"});
        fixture.commitFile("f.txt", text("ours"), "ours");
        // Uses git() rather than gitOK() because the merge is meant to fail: a non-zero exit is
        // the sign that it stopped on conflicts.
        EXPECT_NE(fixture.git({"merge", "feature"}).exitCode, 0);

        // Opened only after the merge has stopped, so the session loads the conflicted state; the
        // model needs the session to exist.
        openLoaded();
        model = std::make_unique<ConflictViewModel>(*session);
    }
    ~Editor() {
        // Users go before what they use: the sheet refers to the model and the model to the
        // session. The drain then lets events still queued run while the fixture and progress are
        // alive.
        sheet.reset();
        model.reset();
        session.reset();
        drainEvents();
    }

    // The last run left `second` for block 2 and `fifth` for block 5.
    void suggest(ConflictSuggestion second, ConflictSuggestion fifth) {
        ConflictResolveSummary summary;
        // Counts all six blocks as manual, because a suggestion waiting for the user has not
        // resolved anything yet.
        summary.hunkCount = 6;
        summary.manualCount = 6;
        // One slot per block in file order, empty where the run suggested nothing. Slots 1 and 4
        // are therefore blocks 2 and 5.
        summary.suggestions = {std::nullopt, second, std::nullopt, std::nullopt, fifth, std::nullopt};
        progress.setFiles({{*unstaged("f.txt").workingTreeFile(), Progress::FileState::needsReview(summary), std::nullopt}});
        progress.finish(Progress::Finish::needsAttention);
        // The run is put in place before the file loads, since the load alone is expected to find
        // the suggestions and mark them as presented.
        session->uiState().setBatchResolve(&progress);
        waitForTask(model->loadFile(unstaged("f.txt")));
        ASSERT_EQ(model->hunks().size(), 6u);
        ASSERT_TRUE(model->isSuggestionsPresented());
    }

    void open() {
        // Without a preceding suggest() the model may have no summary, and an empty one stands in,
        // giving a sheet with no pages. The callback captures this, so the Editor must stay where
        // it was built.
        sheet = std::make_unique<ConflictSuggestionsSheet>(
            *model, model->lastResolveSummary().value_or(ConflictResolveSummary{}), unstaged("f.txt"),
            [this](int index) { shown.push_back(index); });
        sheet->show();
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    }

    SecondaryButton& arrow(const char* name) const {
        return nemora::testing::namedChild<SecondaryButton>(*sheet, QString::fromLatin1(name));
    }

    QString pageTitle() const { return sheet->currentPage()->title()->text(); }
    // Lists the unmerged index entries of the file. Text here means the conflict is still open,
    // and an empty string means it has been resolved in the index.
    std::string staged() const { return fixture.gitOK({"ls-files", "-u", "--", "f.txt"}); }
};

// Takes the block number counted from one, so the suggestion in slot 1 is titled with ordinal(2).
QString ordinal(int n) { return Localized(QStringLiteral("conflict.suggestion.title"), n); }

}  // namespace

TEST(ConflictSuggestionsSheetGitTest, OnePagePerSuggestedHunkWithArrowsDisabledAtTheEnds) {
    Editor e;
    e.suggest(suggestion("second"), suggestion("fifth"));
    e.open();
    ASSERT_EQ(e.sheet->entries().size(), 2u);
    EXPECT_EQ(e.sheet->subtitle()->text(),
              Localized(QStringLiteral("conflict.autoResolve.summary.partial"), 0, 6, 6));

    EXPECT_EQ(e.pageTitle(), ordinal(2));
    EXPECT_FALSE(e.arrow("previousButton").isEnabled());
    EXPECT_TRUE(e.arrow("nextButton").isEnabled());
    EXPECT_EQ(e.sheet->currentPage()->explanation()->text(),
              QStringLiteral("Both sides renamed the word; keep the newer name."));
    EXPECT_EQ(e.sheet->currentPage()->lines()->toPlainText(), QStringLiteral("second\nsecond too"));
    EXPECT_FALSE(
        e.sheet->currentPage()->findChild<QLabel*>(QStringLiteral("outsideEditsNote"))->isVisibleTo(e.sheet.get()))
        << "no outside edits";

    QTest::keyClick(e.sheet.get(), Qt::Key_Right);
    // Pages count suggestions while titles count blocks, so page 1 carries the title of block 5.
    EXPECT_EQ(e.sheet->page(), 1);
    EXPECT_EQ(e.pageTitle(), ordinal(5));
    EXPECT_TRUE(e.arrow("previousButton").isEnabled());
    EXPECT_FALSE(e.arrow("nextButton").isEnabled());
    QTest::keyClick(e.sheet.get(), Qt::Key_Right);
    EXPECT_EQ(e.sheet->page(), 1) << "no page past the last";

    // Show hands the hunk's position in the file to the editor.
    EXPECT_TRUE(nemora::testing::clickThroughWindow(e.sheet->showButton()));
    // The value 4 differs from both the page (1) and the title number (5), so a mix-up of the
    // three numberings would fail here.
    EXPECT_EQ(e.shown, std::vector<int>{4});

    QTest::keyClick(e.sheet.get(), Qt::Key_Left);
    EXPECT_EQ(e.sheet->page(), 0);
}

TEST(ConflictSuggestionsSheetGitTest, ApplyingMovesToTheNextOpenPageWrapsAndClosesWithoutSavingWhenHunksRemain) {
    // From page 0 the next open page is 1. From page 1 nothing follows, so the search wraps to 0,
    // unlike the Right key, which stops at the last page.
    const struct {
        int start;
        int then;
    } cases[] = {{0, 1}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        // A fresh repository and model for each case, because applied suggestions would otherwise
        // carry over.
        Editor e;
        e.suggest(suggestion("second"), suggestion("fifth"));
        e.open();
        const std::string before = e.fixture.read("f.txt");
        e.sheet->turnTo(c.start);
        QTest::keyClick(e.sheet.get(), Qt::Key_Return);
        EXPECT_EQ(e.sheet->page(), c.then);
        // Entries are indexed by page, but the model is asked by hunk id.
        EXPECT_TRUE(e.model->isSuggestionApplied(e.sheet->entries()[c.start].id));
        EXPECT_TRUE(e.sheet->isVisible());

        // Back on the applied page: it says so and cannot be applied again.
        e.sheet->turnTo(c.start);
        EXPECT_EQ(e.sheet->findChild<PrimaryButton*>(QStringLiteral("applyButton"))->title(),
                  Localized(QStringLiteral("conflict.suggestion.applied")));
        EXPECT_FALSE(e.sheet->findChild<PrimaryButton*>(QStringLiteral("applyButton"))->isEnabled());
        e.sheet->turnTo(c.then);
        EXPECT_EQ(e.sheet->findChild<PrimaryButton*>(QStringLiteral("applyButton"))->title(),
                  Localized(QStringLiteral("conflict.suggestion.apply")));

        // The last suggestion applied, four blocks still need the user.
        EXPECT_TRUE(
            nemora::testing::clickThroughWindow(e.sheet->findChild<PrimaryButton*>(QStringLiteral("applyButton"))));
        EXPECT_FALSE(e.sheet->isVisible());
        EXPECT_FALSE(e.model->isSuggestionsPresented());
        // Gives a save that was wrongly queued the chance to run before the file is compared with
        // its earlier content.
        drainEvents();
        EXPECT_EQ(e.fixture.read("f.txt"), before);
        EXPECT_NE(e.staged(), "") << "nothing was saved";
    }
}

TEST(ConflictSuggestionsSheetGitTest, ApplyingTheSuggestionThatResolvesTheLastBlockSavesStagesAndCloses) {
    Editor e;
    e.suggest(suggestion("second"), suggestion("fifth"));
    // Settles the four blocks without a suggestion, leaving only ids 1 and 4 open for the sheet.
    for (const int id : {0, 2, 3, 5}) e.model->dispatch(ConflictToggleAction::all(id, ConflictSide::ours));
    e.open();

    EXPECT_TRUE(nemora::testing::clickThroughWindow(e.sheet->findChild<PrimaryButton*>(QStringLiteral("applyButton"))));
    EXPECT_EQ(e.sheet->page(), 1);
    // Five of the six blocks are settled at this point, so saving has to wait for the last one.
    EXPECT_FALSE(e.model->canSave());
    QTest::keyClick(e.sheet.get(), Qt::Key_Return);
    EXPECT_TRUE(e.sheet->isVisible()) << "the sheet stays while the save runs";
    ASSERT_TRUE(processEventsUntil([&] { return !e.sheet->isVisible(); }));
    EXPECT_EQ(e.sheet->result(), QDialog::Accepted);
    EXPECT_TRUE(e.alerts.messages().isEmpty()) << e.alerts.messages().join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(e.staged(), "");
    // Stage 0 is the merged entry, so this reads what was staged rather than the working file.
    const std::string index = e.fixture.gitOK({"show", ":0:f.txt"});
    EXPECT_NE(index.find("w01 ours\nw02"), std::string::npos) << index;  // block 1 chosen, not the suggestion
    EXPECT_NE(index.find("\nsecond\nsecond too\n"), std::string::npos) << index;
    EXPECT_NE(index.find("\nfifth\nfifth too\n"), std::string::npos) << index;
}

TEST(ConflictSuggestionsSheetGitTest, OutsideEditsAreListedBeforeApplyingAndAStaleOneCannotBeApplied) {
    Editor e;
    // "w00" lies outside the blocks and matches the file, whereas "absent" occurs nowhere in it,
    // which makes the other edit stale.
    const ConflictOutsideEdit rename{"w00\n", "w00 renamed\n"};
    e.suggest(suggestion("second", {rename}), suggestion("fifth", {{"absent\n", "anything\n"}}));
    e.open();

    // Each edit's find and replace text, selectable, under its count.
    auto* page = e.sheet->currentPage();
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("outsideEditsNote"))->isVisibleTo(e.sheet.get()));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("outsideEditsNote"))->text(),
              Localized(QStringLiteral("conflict.suggestion.outsideEdits"), 1));
    ASSERT_EQ(page->outsideEdits().size(), 1u);
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("outsideEditList"))->isVisibleTo(e.sheet.get()));
    const auto [find, replace] = page->outsideEdits().front();
    EXPECT_EQ(find->toPlainText(), QStringLiteral("w00\n"));
    EXPECT_EQ(replace->toPlainText(), QStringLiteral("w00 renamed\n"));
    EXPECT_TRUE(find->isReadOnly());
    EXPECT_TRUE(find->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(e.sheet->findChild<PrimaryButton*>(QStringLiteral("applyButton"))->isEnabled());

    // The fifth block's edit no longer fits the file.
    e.sheet->next();
    // The page has to be fetched again, as the earlier pointer still refers to the second block's
    // page.
    page = e.sheet->currentPage();
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("outsideEditsNote"))->text(),
              Localized(QStringLiteral("conflict.suggestion.outsideEditsStale")));
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("outsideEditsNote"))->isVisibleTo(e.sheet.get()));
    EXPECT_FALSE(e.sheet->findChild<PrimaryButton*>(QStringLiteral("applyButton"))->isEnabled());
    // Return must be refused too, not just the button.
    QTest::keyClick(e.sheet.get(), Qt::Key_Return);
    EXPECT_FALSE(e.model->isSuggestionApplied(4));

    // Applying the second block's suggestion edits the document; the page
    // then reads applied and lists nothing more.
    e.sheet->previous();
    EXPECT_TRUE(nemora::testing::clickThroughWindow(e.sheet->findChild<PrimaryButton*>(QStringLiteral("applyButton"))));
    EXPECT_TRUE(e.model->isSuggestionApplied(1));
    const auto& segments = e.model->session()->document.fileSegments;
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments.front().text, "w00 renamed");
    e.sheet->turnTo(0);
    EXPECT_FALSE(
        e.sheet->currentPage()->findChild<QLabel*>(QStringLiteral("outsideEditsNote"))->isVisibleTo(e.sheet.get()));
    EXPECT_FALSE(e.sheet->findChild<PrimaryButton*>(QStringLiteral("applyButton"))->isEnabled());
}

TEST(ConflictSuggestionsSheetGitTest, WithoutSuggestionsOnlyTheHeaderShowsAndEscapeEndsThePresentation) {
    Editor e;
    e.open();
    EXPECT_TRUE(e.sheet->entries().empty());
    EXPECT_EQ(e.sheet->currentPage(), nullptr);
    EXPECT_FALSE(e.arrow("previousButton").isEnabled());
    EXPECT_FALSE(e.arrow("nextButton").isEnabled());
    EXPECT_FALSE(e.sheet->findChild<PrimaryButton*>(QStringLiteral("applyButton"))->isVisibleTo(e.sheet.get()));
    const auto& pages = nemora::testing::namedChild<QStackedWidget>(*e.sheet, QStringLiteral("suggestionPages"));
    EXPECT_FALSE(pages.isVisibleTo(e.sheet.get()));

    // Set by hand because no suggestions were loaded; otherwise the last check could pass without
    // Escape doing anything.
    e.model->setIsSuggestionsPresented(true);
    QTest::keyClick(e.sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(e.sheet->isVisible());
    EXPECT_EQ(e.sheet->result(), QDialog::Rejected);
    EXPECT_FALSE(e.model->isSuggestionsPresented());
}

TEST(ConflictConfidenceBadgeTest, PercentRoundsHalvesAwayFromZeroAndOrangeStartsBelowOneHalf) {
    // 0.125 is exact in binary, so it gives a true half: 12.5 becomes 13, where rounding to even
    // would give 12. The pair 0.49 and 0.5 fixes the color boundary, with one half itself no
    // longer low.
    const struct {
        double confidence;
        int percent;
        bool low;
    } cases[] = {{0.125, 13, true}, {0.49, 49, true}, {0.5, 50, false}, {0.994, 99, false}, {1.0, 100, false},
                 {0.0, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.confidence);
        EXPECT_EQ(ConflictConfidenceBadge::percent(c.confidence), c.percent);
        ConflictConfidenceBadge badge(c.confidence);
        EXPECT_EQ(badge.text(), Localized(QStringLiteral("conflict.suggestion.confidence"), c.percent));
        // Orange as the badge's appearance shows it.
        EXPECT_EQ(badge.color() == DesignKit::Color::orange(badge.palette()), c.low);
    }
}

}  // namespace conflict_suggestions_sheet_git_tests
