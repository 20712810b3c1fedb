// The conflict editor's model over a real merge stopped on two files, each
// conflicted in three blocks. Pane builds can be held per file, so a test can
// make an older load finish after a newer one.
#include "Features/Conflict/Editor/ConflictViewModel.h"

#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/WorkingTreeManager.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/ConflictScratch.h"
#include "Support/GitFixture.h"
#include "Support/GitSessionWorld.h"
#include "Support/ManualEvent.h"
#include "Support/StubConflictRounds.h"
#include "Support/TaskWait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace conflict_view_model_tests {

using namespace nemora;
using nemora::testing::ConflictScratch;
using nemora::testing::drainEvents;
using nemora::testing::ManualEvent;
using nemora::testing::processEventsUntil;
using nemora::testing::StubConflictRounds;
using nemora::testing::waitForTask;
using Progress = ConflictBatchResolveProgress;

namespace {

// Built by hand rather than read from git status, so a test can name a path as conflicted whatever
// its state in the repository.
kelvane::WorkingTreeFile conflicted(const std::string& path) {
    return kelvane::WorkingTreeFile(path, std::nullopt, kelvane::GitChangeType::conflicted());
}
GitFile unstaged(const std::string& path) { return GitFile::unstaged(conflicted(path)); }

// The explanation and the 0.6 confidence are fixed, so two suggestions with the same line and
// edits compare equal. The outside-edits test relies on this to state what the model must have
// kept.
ConflictSuggestion suggestion(const std::string& line, std::vector<ConflictOutsideEdit> edits = {}) {
    return ConflictSuggestion{"because", 0.6, {line}, std::move(edits)};
}

// The hunk count comes from the number of entries, empty ones included, and not from a file. Two
// entries therefore make a summary of two hunks, which does not fit a file conflicted in three.
ConflictResolveSummary summaryOf(std::vector<std::optional<ConflictSuggestion>> suggestions) {
    ConflictResolveSummary summary;
    summary.hunkCount = static_cast<int>(suggestions.size());
    summary.manualCount = static_cast<int>(suggestions.size());
    summary.suggestions = std::move(suggestions);
    return summary;
}

// Owns whatever the model and the session point back into: the round stubs, the held events and
// the batch progress. The model is built on the session and its pane builder captures this object,
// so teardown order matters and is spelled out in the destructor.
struct Editor : nemora::testing::GitSessionWorld {
    std::shared_ptr<StubConflictRounds> rounds = std::make_shared<StubConflictRounds>();
    // Keyed by file path. A path without an entry has its panes built at once.
    std::map<std::string, std::shared_ptr<ManualEvent>> projectionHolds;
    // The UI state is given the bare address of this member, so it has to outlive the session. It
    // does, because the destructor body resets the session before members are destroyed.
    Progress progress;
    std::unique_ptr<ConflictViewModel> model;

    // "a.txt" and "b.txt" changed on main and on feature; feature merged.
    Editor() {
        // The base commit gives both branches a common ancestor. Each branch then rewrites the
        // same blocks from it, which is what makes the merge stop instead of joining the changes.
        for (const auto* path : {"a.txt", "b.txt"}) fixture.commitFile(path, ConflictScratch::text(""), "base");
        fixture.gitOK({"checkout", "-q", "-b", "feature"});
        for (const auto* path : {"a.txt", "b.txt"}) fixture.commitFile(path, ConflictScratch::text("theirs"), "theirs");
        fixture.gitOK({"checkout", "-q", "main"});
        for (const auto* path : {"a.txt", "b.txt"}) fixture.commitFile(path, ConflictScratch::text("ours"), "ours");
        // Called through git and not gitOK, because a merge that stops on conflicts exits with a
        // nonzero code. A merge that went through would be reported here, before any test looks at
        // the editor.
        EXPECT_NE(fixture.git({"merge", "feature"}).exitCode, 0);

        // Opened after the merge has stopped, so the session loads a repository that already has
        // its two conflicted files.
        openLoaded(rounds->factory());
        // The lambda is not a coroutine itself. It passes this on as a parameter of the static
        // build, and parameters are copied into the coroutine frame, so a suspended build does not
        // depend on the lambda's captures.
        model = std::make_unique<ConflictViewModel>(
            *session, [this](std::shared_ptr<const LoadedConflictSession> loaded, ConflictSelection selection) {
                return build(this, std::move(loaded), std::move(selection));
            });
    }
    // The model uses the session by reference and goes first. Events are drained last, while the
    // stubs, holds and progress still exist, so work left in the queue can still reach them.
    ~Editor() {
        model.reset();
        session.reset();
        drainEvents();
    }

    static QCoro::Task<ConflictProjection> build(Editor* editor, std::shared_ptr<const LoadedConflictSession> loaded,
                                                 ConflictSelection selection) {
        // The hold is looked up once, when the build starts. One registered after that does not
        // stop a build already under way.
        if (const auto hold = editor->projectionHolds.find(loaded->filePath); hold != editor->projectionHolds.end()) {
            // A copy of the shared pointer keeps the event alive while the coroutine waits on it,
            // even if the test clears or replaces the map entry meanwhile.
            auto event = hold->second;
            co_await event->wait();
        }
        co_return ConflictProjection(loaded->document, selection);
    }

    // Must be called before the load it is meant to stop. A second call for the same path replaces
    // the entry, and builds already waiting stay on the earlier event.
    std::shared_ptr<ManualEvent> holdProjectionOf(const std::string& path) {
        auto event = std::make_shared<ManualEvent>();
        projectionHolds[path] = event;
        return event;
    }

    // Waits for the load to end, so a path whose hold is not yet set has to go through loadFile
    // directly, as the tests with overtaken loads do.
    void load(const std::string& path) { waitForTask(model->loadFile(unstaged(path))); }

    // The file's summary in a finished batch that the UI state shows.
    void batchLeft(const std::string& path, ConflictResolveSummary summary) {
        // One file with one finished state is enough: the model is expected to find the summary by
        // the path of the file it loads. Call this before load, since the tests look for the
        // summary once the load has ended.
        progress.setFiles({{conflicted(path), Progress::FileState::needsReview(std::move(summary)), std::nullopt}});
        progress.finish(Progress::Finish::needsAttention);
        session->uiState().setBatchResolve(&progress);
    }

    // Needs a loaded file, as the session pointer is null while the editor is empty.
    const ParsedConflictDocument& document() const { return model->session()->document; }
    std::string workingFile(const std::string& path) const { return fixture.read(path); }
};

TEST(ConflictViewModelTest, OnlyAnUnstagedFileLoadsAnythingElseEmptiesTheEditorAndKeepsIsLoading) {
    Editor e;
    const kelvane::CommittedFile committed("a.txt", kelvane::GitChangeType::modified());
    struct Case {
        const char* name;
        std::optional<GitFile> file;
    };
    const Case cases[] = {
        {"no file", std::nullopt},
        {"staged", GitFile::staged(conflicted("a.txt"))},
        {"committed", GitFile::committed(committed)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded afresh for each case, so that there is something to empty. Without it the later
        // cases would pass on an editor the first case had already cleared.
        e.load("a.txt");
        ASSERT_NE(e.model->session(), nullptr);
        ASSERT_TRUE(e.model->isLoading());
        // Read after the load, so that the step of one expected below belongs to the emptying
        // alone.
        const auto version = e.model->selectionVersion();

        waitForTask(e.model->loadFile(c.file));
        EXPECT_EQ(e.model->session(), nullptr);
        EXPECT_TRUE(e.model->hunks().empty());
        EXPECT_EQ(e.model->projection(), ConflictProjection());
        EXPECT_FALSE(e.model->canSave());
        // Still loading until the editor says the load ended.
        EXPECT_TRUE(e.model->isLoading());
        EXPECT_EQ(e.model->selectionVersion(), version + 1);
    }
    e.model->finishLoading();
    EXPECT_FALSE(e.model->isLoading());
    EXPECT_TRUE(e.alerts.messages().isEmpty());
}

TEST(ConflictViewModelTest, ALoadedFileShowsItsHunksPanesAndSideOrigins) {
    Editor e;
    e.load("a.txt");
    ASSERT_NE(e.model->session(), nullptr);
    EXPECT_EQ(e.model->session()->filePath, "a.txt");
    EXPECT_EQ(e.model->hunks().size(), 3u);
    // The expected panes come from a fresh selection over the same document, so the load must
    // leave no line picked. With three hunks open, saving is not possible yet.
    EXPECT_EQ(e.model->projection(), ConflictProjection(e.document(), ConflictSelection(e.document())));
    EXPECT_EQ(e.model->sides().ours.origin.kind(), ConflictSideOrigin::Case::commit);
    // The name of the branch that the fixture merged in.
    EXPECT_EQ(e.model->sides().theirs.origin.branch(), std::optional<std::string>("feature"));
    EXPECT_FALSE(e.model->canSave());
}

TEST(ConflictViewModelTest, AFileTheUserAlreadyResolvedLeavesTheEditorEmpty) {
    Editor e;
    // Only the working file is rewritten. The index still lists a.txt as unmerged, so the load has
    // to notice from the content that no conflict is left to show.
    e.fixture.write("a.txt", ConflictScratch::text("mine"));
    e.load("a.txt");
    EXPECT_EQ(e.model->session(), nullptr);
    EXPECT_FALSE(e.model->isSuggestionsPresented());
}

TEST(ConflictViewModelTest, OfTwoLoadsTheSecondWinsEvenWhenTheFirstFinishesLast) {
    struct Case {
        const char* name;
        std::optional<GitFile> second;
        std::optional<std::string> shown;
    };
    const Case cases[] = {
        {"another conflicted file", unstaged("b.txt"), "b.txt"},
        {"no file", std::nullopt, std::nullopt},
        {"a staged file", GitFile::staged(conflicted("b.txt")), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        // Only a.txt is held, so a load of b.txt runs to its end while the first one is still
        // waiting.
        auto held = e.holdProjectionOf("a.txt");
        auto first = e.model->loadFile(unstaged("a.txt"));
        // One waiter proves that the first load has got as far as building its panes. Starting the
        // second load before that would not fix the order the test is about.
        ASSERT_TRUE(processEventsUntil([&] { return held->waiterCount() == 1; }));
        waitForTask(e.model->loadFile(c.second));

        // Attached after the second load has settled, so it counts only what the first load does
        // when it finishes late. That must be nothing at all.
        QSignalSpy sessions(e.model.get(), &ConflictViewModel::sessionChanged);
        held->set();
        waitForTask(std::move(first));
        EXPECT_EQ(sessions.count(), 0);
        // An overtaken load must not fill an editor that was emptied on purpose, so the empty
        // state has to hold as well as a newer file does.
        if (!c.shown) {
            EXPECT_EQ(e.model->session(), nullptr);
            EXPECT_EQ(e.model->projection(), ConflictProjection());
            continue;
        }
        ASSERT_NE(e.model->session(), nullptr);
        EXPECT_EQ(e.model->session()->filePath, *c.shown);
        EXPECT_EQ(e.model->projection(), ConflictProjection(e.document(), ConflictSelection(e.document())));
    }
}

// The batch left suggestions for a.txt. A load of a.txt overtaken by a load
// of b.txt (three hunks as well) must not put them on b.txt's hunks: saving
// after applying them would write a.txt's text into b.txt.
TEST(ConflictViewModelTest, AnOvertakenLoadAdoptsNoSummary) {
    Editor e;
    // Three entries fit b.txt as well as a.txt, so comparing counts cannot tell that they belong
    // to the other file. The load itself has to be recognised as overtaken.
    e.batchLeft("a.txt", summaryOf({suggestion("A one"), suggestion("A two"), suggestion("A three")}));
    auto held = e.holdProjectionOf("a.txt");
    auto first = e.model->loadFile(unstaged("a.txt"));
    ASSERT_TRUE(processEventsUntil([&] { return held->waiterCount() == 1; }));
    e.load("b.txt");
    held->set();
    waitForTask(std::move(first));

    EXPECT_EQ(e.model->session()->filePath, "b.txt");
    EXPECT_EQ(e.model->lastResolveSummary(), std::nullopt);
    EXPECT_TRUE(e.model->suggestions().empty());
    EXPECT_FALSE(e.model->isSuggestionsPresented());

    // Loaded for itself, a.txt takes its summary.
    e.projectionHolds.clear();
    e.load("a.txt");
    EXPECT_EQ(e.model->suggestions().size(), 3u);
    EXPECT_TRUE(e.model->isSuggestionsPresented());
}

TEST(ConflictViewModelTest, ASummaryIsAdoptedByPositionOnlyWhenItHasAnEntryPerHunk) {
    struct Case {
        const char* name;
        std::vector<std::optional<ConflictSuggestion>> entries;
        std::vector<int> suggestedHunks;
    };
    // Entry i belongs to hunk i. In the first case entries 0 and 2 give suggestions for hunks 0
    // and 2, and the empty entry leaves hunk 1 without one. In the second, two entries cannot be
    // matched to three hunks, so none is used.
    const Case cases[] = {
        {"one per hunk, the middle one empty", {suggestion("x"), std::nullopt, suggestion("z")}, {0, 2}},
        {"fewer entries than hunks", {suggestion("x"), suggestion("y")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        const auto summary = summaryOf(c.entries);
        e.batchLeft("a.txt", summary);
        e.load("a.txt");
        // The summary is kept in both cases. Only its use as suggestions depends on the number of
        // entries.
        EXPECT_EQ(e.model->lastResolveSummary(), summary);
        std::vector<int> ids;
        for (const auto& [id, _] : e.model->suggestions()) ids.push_back(id);
        EXPECT_EQ(ids, c.suggestedHunks);
        EXPECT_EQ(e.model->isSuggestionsPresented(), !c.suggestedHunks.empty());
        if (!c.suggestedHunks.empty()) {
            EXPECT_EQ(e.model->suggestion(2)->second, *c.entries[2]);
            EXPECT_EQ(e.model->suggestion(1), std::nullopt);
            // Hunk ids run from 0 to 2 here, so 3 asks for a hunk the file does not have and gets
            // nothing rather than an error.
            EXPECT_EQ(e.model->suggestion(3), std::nullopt);
        }
    }
}

TEST(ConflictViewModelTest, EachToggleMovesTheSelectionVersionByOneAndPatchesOnlyItsHunk) {
    Editor e;
    e.load("a.txt");
    // The reference stays in use across the clicks, since a toggle changes the selection and not
    // the document.
    const auto& document = e.document();
    ConflictSelection expected(document);
    // Hunk 0 is clicked twice, once for each side, with hunk 1 in between. The third click
    // therefore has to patch a hunk that already has a pick and whose neighbours have changed
    // since.
    const ConflictToggleAction clicks[] = {
        ConflictToggleAction::line(0, 0, ConflictSide::ours),
        ConflictToggleAction::all(1, ConflictSide::theirs),
        ConflictToggleAction::line(0, 0, ConflictSide::theirs),
        ConflictToggleAction::empty(2, ConflictSide::ours),
    };
    for (const auto& click : clicks) {
        // A new spy for each click starts counting at zero, so one signal is expected each time.
        QSignalSpy versions(e.model.get(), &ConflictViewModel::selectionVersionChanged);
        const auto version = e.model->selectionVersion();
        e.model->dispatch(click);
        expected.apply(click, document);

        EXPECT_EQ(e.model->selectionVersion(), version + 1);
        EXPECT_EQ(versions.count(), 1);
        // The reference is a full build from the same clicks. A patch that left a row stale or did
        // not shift the ranges of later hunks would differ from it.
        const ConflictProjection full(document, expected);
        for (const auto pane : allConflictPanes) {
            EXPECT_EQ(e.model->pane(pane).rows, full.panes[pane].rows);
            EXPECT_EQ(e.model->pane(pane).hunkRanges, full.panes[pane].hunkRanges);
        }
        // A patch, not a rebuild: the tables update only the hunk's rows.
        ASSERT_TRUE(e.model->pane(ConflictPane::output).rowChange.has_value());
        EXPECT_EQ(e.model->canSave(), expected.canSave(document));
    }
}

TEST(ConflictViewModelTest, ChoosingASideEverywhereRebuildsAllPanesAndBothSideFlags) {
    Editor e;
    e.load("a.txt");
    const auto& document = e.document();
    // One line of ours is picked beforehand, so choosing theirs everywhere is tested on a
    // selection that is not empty. The expected selection below replays the same two steps in the
    // same order.
    e.model->dispatch(ConflictToggleAction::line(0, 0, ConflictSide::ours));
    QSignalSpy sides(e.model.get(), &ConflictViewModel::sidesChanged);
    const auto version = e.model->selectionVersion();

    e.model->setAllSelectedOn(ConflictSide::theirs, true);
    ConflictSelection expected(document);
    expected.apply(ConflictToggleAction::line(0, 0, ConflictSide::ours), document);
    expected.setAll(ConflictSide::theirs, true, document);
    EXPECT_EQ(e.model->projection(), ConflictProjection(document, expected));
    EXPECT_EQ(e.model->sides()[ConflictSide::theirs].allSelected, expected.allSelected(ConflictSide::theirs, document));
    EXPECT_EQ(e.model->sides()[ConflictSide::ours].allSelected, expected.allSelected(ConflictSide::ours, document));
    // Stated outright as well, because the comparisons above would also pass if the model and the
    // expected selection were both false.
    EXPECT_TRUE(e.model->sides()[ConflictSide::theirs].allSelected);
    EXPECT_TRUE(e.model->canSave());
    EXPECT_EQ(e.model->selectionVersion(), version + 1);
    // Both side flags are announced by a single signal, not one for each side.
    EXPECT_EQ(sides.count(), 1);
}

TEST(ConflictViewModelTest, ActionsWithoutALoadedFileChangeNothing) {
    Editor e;
    QSignalSpy versions(e.model.get(), &ConflictViewModel::selectionVersionChanged);
    QSignalSpy panes(e.model.get(), &ConflictViewModel::projectionChanged);
    e.model->dispatch(ConflictToggleAction::line(0, 0, ConflictSide::ours));
    e.model->setAll(ConflictSide::ours, true);
    e.model->applySuggestion(0);
    EXPECT_EQ(versions.count(), 0);
    EXPECT_EQ(panes.count(), 0);
    EXPECT_EQ(e.model->selectionVersion(), 0);
}

TEST(ConflictViewModelTest, ASuggestionWithoutOutsideEditsResolvesItsHunkAndStays) {
    Editor e;
    e.batchLeft("a.txt", summaryOf({suggestion("two merged"), std::nullopt, std::nullopt}));
    e.load("a.txt");
    // A copy, so the comparison after applying shows that the model's own list was left as it was.
    const auto suggestions = e.model->suggestions();
    ASSERT_TRUE(e.model->canApplySuggestion(0));

    e.model->applySuggestion(0);
    EXPECT_TRUE(e.model->isSuggestionApplied(0));
    EXPECT_FALSE(e.model->isSuggestionApplied(1));
    EXPECT_EQ(e.model->suggestions(), suggestions);
    const auto& output = e.model->pane(ConflictPane::output);
    const auto* range = output.hunkRanges.find(0);
    ASSERT_NE(range, nullptr);
    // The suggestion has one line, so hunk 0 must take exactly one row of the output pane. The
    // range's lower bound is the index of that row.
    ASSERT_EQ(range->count(), 1);
    EXPECT_EQ(output.rows[static_cast<std::size_t>(range->lowerBound)].text(), "two merged");
}

TEST(ConflictViewModelTest, ASuggestionWithOutsideEditsEditsTheDocumentOnceAndIsKeptWithoutThem) {
    Editor e;
    const ConflictOutsideEdit rename{"twenty", "twenty-one"};
    // The first suggestion carries an edit that fits the file. The second looks for a text the
    // file does not contain, so it must be refused whole, although its own line could have been
    // put into its hunk.
    e.batchLeft("a.txt", summaryOf({suggestion("two merged", {rename}), suggestion("nine merged", {{"absent", "x"}}),
                                    std::nullopt}));
    e.load("a.txt");
    const auto countLines = [&](const std::string& text) {
        // Fetched again on each call, because applying a suggestion with outside edits changes the
        // document. Whole lines are compared, so "twenty-one" does not count as "twenty".
        const auto& segments = e.document().fileSegments;
        return std::count_if(segments.begin(), segments.end(),
                             [&](const FileSegment& segment) { return segment.isLine() && segment.text == text; });
    };
    // An edit whose text is not in the file cannot be applied.
    EXPECT_FALSE(e.model->canApplySuggestion(1));
    const auto version = e.model->selectionVersion();
    // Called although canApplySuggestion said no: the model has to refuse by itself, and the
    // unchanged version shows that it did.
    e.model->applySuggestion(1);
    EXPECT_FALSE(e.model->isSuggestionApplied(1));
    EXPECT_EQ(e.model->selectionVersion(), version);

    ASSERT_TRUE(e.model->canApplySuggestion(0));
    e.model->applySuggestion(0);
    EXPECT_EQ(countLines("twenty-one"), 1);
    EXPECT_EQ(countLines("twenty"), 0);
    EXPECT_TRUE(e.model->isSuggestionApplied(0));
    // The edits are dropped once they are in the document, while the resolved line stays. That is
    // what lets the suggestion be applied a second time below without repeating the rename.
    EXPECT_EQ(e.model->suggestions().at(0), suggestion("two merged"));
    // Expected panes are built from the document as edited, with the suggestion's line put into
    // hunk 0 of a fresh selection.
    EXPECT_EQ(e.model->projection(), ConflictProjection(e.document(), [&] {
                  ConflictSelection selection(e.document());
                  selection.applySuggestion({"two merged"}, 0);
                  return selection;
              }()));

    // Applied again to the edited file, it edits nothing more.
    ASSERT_TRUE(e.model->canApplySuggestion(0));
    e.model->applySuggestion(0);
    EXPECT_EQ(countLines("twenty-one"), 1);
}

TEST(ConflictViewModelTest, ResolvingWithTheModelStartsOnlyForTheLoadedFile) {
    Editor e;
    e.load("a.txt");
    e.model->resolveWithAI(unstaged("b.txt"));
    e.model->resolveWithAI(GitFile::staged(conflicted("a.txt")));
    e.model->resolveWithAI(std::nullopt);
    // Gives a round started by mistake the chance to show up. Checking the count straight after
    // the calls could miss one that was still queued.
    drainEvents();
    EXPECT_EQ(e.rounds->flowsMade, 0);

    e.model->resolveWithAI(unstaged("a.txt"));
    ASSERT_TRUE(processEventsUntil([&] { return e.rounds->roundPaths.size() == 1; }));
    EXPECT_EQ(e.rounds->roundPaths.front(), (std::vector<std::string>{"a.txt"}));
}

TEST(ConflictViewModelTest, SavingAFullyResolvedFileStagesItThenReloadsAndMovesTheSelectionOn) {
    Editor e;
    e.load("a.txt");
    e.model->setAll(ConflictSide::theirs, true);
    ASSERT_TRUE(e.model->canSave());

    // Another file than the loaded one is not saved.
    waitForTask(e.model->saveResolution(unstaged("b.txt")));
    // The -u option lists unmerged entries, so output here means a.txt is still in conflict.
    EXPECT_NE(e.fixture.gitOK({"ls-files", "-u", "--", "a.txt"}), "");

    waitForTask(e.model->saveResolution(unstaged("a.txt")));
    EXPECT_TRUE(e.alerts.messages().isEmpty()) << e.alerts.messages().join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(e.fixture.gitOK({"ls-files", "-u", "--", "a.txt"}), "");
    // Stage 0 holds the merged entry of a path. While a.txt is in conflict it has entries at other
    // stages instead, so this also proves that the result was staged.
    EXPECT_EQ(e.fixture.gitOK({"show", ":0:a.txt"}), ConflictScratch::text("theirs"));
    // The working tree was reloaded, then the selection moved to what is left.
    const auto left = e.session->context().workingTreeManager().conflictedFiles();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().path(), "b.txt");
    EXPECT_TRUE(e.session->uiState().showWorkingTreeView());
    EXPECT_TRUE(e.session->selection().selectedFile().has_value());
}

TEST(ConflictViewModelTest, SavingWithAnOpenHunkWritesNothing) {
    Editor e;
    e.load("a.txt");
    const auto before = e.workingFile("a.txt");
    // Two of the three hunks are decided and hunk 2 stays open, which is enough to rule out
    // saving. The save is then asked for anyway, and it must end without writing and without an
    // alert.
    e.model->dispatch(ConflictToggleAction::all(0, ConflictSide::ours));
    e.model->dispatch(ConflictToggleAction::all(1, ConflictSide::theirs));
    ASSERT_FALSE(e.model->canSave());

    waitForTask(e.model->saveResolution(unstaged("a.txt")));
    EXPECT_EQ(e.workingFile("a.txt"), before);
    EXPECT_NE(e.fixture.gitOK({"ls-files", "-u", "--", "a.txt"}), "");
    EXPECT_TRUE(e.alerts.messages().isEmpty());
}

TEST(ConflictViewModelTest, SavingAfterTheFileChangedOnDiskWritesNothingAndSaysSo) {
    struct Case {
        std::string label;
        std::function<void(kelvane::testing::GitFixture&)> terminal;
    };
    const std::vector<Case> cases = {
        {"edited outside the blocks",
         [](kelvane::testing::GitFixture& f) {
             std::string text = f.read("a.txt");
             // The five characters replaced are the word and its line break, so the edit changes
             // one whole line and leaves the conflict blocks in place.
             text.replace(text.find("five\n"), 5, "five, edited by hand\n");
             f.write("a.txt", text);
         }},
        {"resolved by hand", [](kelvane::testing::GitFixture& f) { f.write("a.txt", ConflictScratch::text("mine")); }},
        {"removed", [](kelvane::testing::GitFixture& f) { std::filesystem::remove(f.repo() / "a.txt"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Editor e;
        e.load("a.txt");
        e.model->setAll(ConflictSide::theirs, true);
        ASSERT_TRUE(e.model->canSave());

        // The change comes after the model has loaded and resolved the file, so the model holds a
        // result based on content that is no longer on disk.
        c.terminal(e.fixture);
        const bool exists = std::filesystem::exists(e.fixture.repo() / "a.txt");
        const std::string file = exists ? e.workingFile("a.txt") : std::string();
        // Taken after the change by hand, since that is the state the save must leave alone. The
        // -s option prints the stage and object id of the entries, so staging anything would show.
        const std::string index = e.fixture.gitOK({"ls-files", "-s"});
        const std::string status = e.fixture.gitOK({"status", "--porcelain", "-uall"});

        waitForTask(e.model->saveResolution(unstaged("a.txt")));
        // In the removed case this means that the save must not bring the file back.
        EXPECT_EQ(std::filesystem::exists(e.fixture.repo() / "a.txt"), exists);
        if (exists) {
            EXPECT_EQ(e.workingFile("a.txt"), file);
        }
        EXPECT_EQ(e.fixture.gitOK({"ls-files", "-s"}), index);
        EXPECT_EQ(e.fixture.gitOK({"status", "--porcelain", "-uall"}), status);  // no new file left beside it
        const QStringList alerts = e.alerts.messages();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_TRUE(alerts.front().contains(QStringLiteral("a.txt"))) << alerts.front().toStdString();
    }
}

}  // namespace

}  // namespace conflict_view_model_tests
