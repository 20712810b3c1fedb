// The diff overlay over the scripted engine: which screen it shows, the batch
// screen's Open, Keep and Delete, the selection analytics in their order, and
// which loads and refreshes it starts, cancels or lets finish.
#include "Features/Diff/DiffOverlay.h"

#include "Core/Git/ConflictBatchResolveProgress.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositorySession.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/WorkingTreeManager.h"
#include "Core/Services/Settings/AppSettings.h"
#include "Core/Services/UserDefaults.h"
#include "Features/Conflict/Editor/ConflictViewModel.h"
#include "Features/Diff/DiffView.h"
#include "Features/Diff/DiffViewModel.h"
#include "Support/SessionWorld.h"
#include "Support/TaskWait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace diff_overlay_tests {

using namespace nemora;
using kelvane::CommittedFile;
using kelvane::DiffHunk;
using kelvane::DiffLine;
using kelvane::GitChangeType;
using kelvane::Segment;
using kelvane::WorkingTreeFile;
using LineType = DiffLine::LineType;
using Protocol = kelvane::GitRepositoryProtocol;
using Screen = DiffOverlay::Screen;
using nemora::testing::drainEvents;
using nemora::testing::processEventsUntil;
using nemora::testing::waitForTask;

namespace {

// One hunk holding one added line with one unhighlighted segment, so the rendered model has a
// single unified row and `shownText` gives back exactly `text`.
std::vector<DiffHunk> diffSaying(const std::string& text) {
    DiffHunk hunk;
    hunk.header = "@@ -1 +1 @@ ";
    DiffLine added;
    added.type = LineType::added;
    added.segments = std::vector<Segment>{Segment{0, text, false}};
    hunk.lines = {added};
    return {hunk};
}

// The change goes in the last argument, the unstaged side, while the staged side stays empty.
// Passing std::nullopt for `change` gives a file with no change on either side, which the "no
// change kind" case needs.
GitFile unstaged(const std::string& path, std::optional<GitChangeType> change = GitChangeType::modified()) {
    return GitFile::unstaged(WorkingTreeFile(path, std::nullopt, std::move(change)));
}

// The mirror of `unstaged`: the change sits on the staged side and the unstaged side is empty.
GitFile staged(const std::string& path) {
    return GitFile::staged(WorkingTreeFile(path, GitChangeType::modified(), std::nullopt));
}

GitFile committed(const std::string& path) { return GitFile::committed(CommittedFile(path, GitChangeType::modified())); }

// A conflict is an ordinary unstaged file whose change kind is conflicted, so only that kind can
// lead the overlay to the editor instead of the diff.
GitFile conflicted(const std::string& path) { return unstaged(path, GitChangeType::conflicted()); }

// Joins the rows without a separator, so rows "a" and "b" would read "ab". Comparing the result
// with a whole path works because `diffSaying` produces one row per file.
std::string shownText(const DiffViewModel& model) {
    std::string text;
    for (const auto& hunk : model.hunkModels()) {
        for (const auto& row : hunk.unifiedDiffLines) text += row.text->plainText();
    }
    return text;
}

// Declaration order matters: `settings` is built from `defaults`, which needs the path from
// `scratch`, and both view models take the session that the base class has already built.
struct World : nemora::testing::SessionWorld {
    QTemporaryDir scratch;
    UserDefaults defaults{scratch.filePath(QStringLiteral("defaults.json"))};
    AppSettings settings{defaults};
    DiffViewModel diffModel{session};
    ConflictViewModel conflictModel{session};
    ConflictBatchResolveProgress progress;
    std::unique_ptr<DiffOverlay> overlay;
    // What the overlay handed the last batch screen it made.
    ConflictBatchProgressArguments batch;

    // The three diff calls are scripted before the overlay is made, so a load it starts finds an
    // answer waiting.
    World() {
        // Each file's diff names it; a commit's names the commit too.
        fake->on(&Protocol::getUnstagedDiff).answers([](const WorkingTreeFile& f) { return diffSaying(f.path()); });
        fake->on(&Protocol::getStagedDiff).answers([](const WorkingTreeFile& f) { return diffSaying(f.path()); });
        // A committed diff reads "c1:x.txt" for commit c1 and file x.txt, so a wait on that text
        // also proves which commit was asked for.
        fake->on(&Protocol::getFileDiff).answers([](const std::string& commit, const std::string& p,
                                                    const std::optional<std::string>&) {
            return diffSaying(commit + ":" + p);
        });
        // Bare screens: these tests follow which screen is chosen and what the
        // batch screen's actions do, not the screens themselves.
        DiffOverlayScreens screens{
            [](ConflictViewModel&, RepositorySelectionController&, QWidget* parent) { return new QWidget(parent); },
            [this](const ConflictBatchProgressArguments& arguments, QWidget* parent) {
                // Kept as a copy so that a test can call onOpen, onKeep, onDelete and onClose
                // itself, in place of a user pressing something on the bare widget.
                batch = arguments;
                return new QWidget(parent);
            }};
        overlay = std::make_unique<DiffOverlay>(session, diffModel, conflictModel, settings, nullptr, std::move(screens));
        overlay->resize(700, 400);
    }
    // Members are destroyed only after this body has run, so without the reset the overlay would
    // still be alive, and connected to the session, while it shuts down.
    ~World() {
        overlay.reset();
        session.shutdown();
    }

    auto& selection() { return session.selection(); }
    void select(std::optional<GitFile> file) { selection().setSelectedFile(std::move(file)); }

    // Shows the overlay on a working-tree `file` and waits for its diff.
    void open(const GitFile& file) {
        // Selecting comes first, so the overlay appears with its file already chosen. The wait is
        // for the bare path, which fits working-tree files only: a committed diff has the commit
        // in front.
        select(file);
        overlay->show();
        waitForText(file.path());
    }

    // Waits for both the rendered flag and the exact text, since the flag alone could still belong
    // to the previous file. A timeout is recorded as a failure but does not stop the test.
    void waitForText(const std::string& text) {
        EXPECT_TRUE(processEventsUntil([&] { return diffModel.isRendered() && shownText(diffModel) == text; }))
            << "shows " << shownText(diffModel) << " instead of " << text;
        // Runs what is still queued, so leftovers of this load do not turn up in calls or events
        // that the next step counts.
        drainEvents();
    }

    // Keeps calls that start with "get" and contain "Diff(": "getStagedDiff(d.txt)" passes,
    // "readIndexStage(k.txt, 2)" does not. Call order is kept, so tests can compare the whole
    // list.
    std::vector<std::string> diffCalls() const {
        std::vector<std::string> calls;
        for (const auto& call : fake->callLog()) {
            if (call.rfind("get", 0) == 0 && call.find("Diff(") != std::string::npos) calls.push_back(call);
        }
        return calls;
    }

    // Gives each event as name and area, such as "diff_closed:staged", in the order recorded.
    // Other events are dropped so they cannot upset the exact comparisons, and an event without an
    // area ends in a bare colon.
    QStringList selectionEvents() const {
        QStringList result;
        for (const auto& event : analytics.events()) {
            if (event.name != QStringLiteral("file_selected") && event.name != QStringLiteral("diff_opened") &&
                event.name != QStringLiteral("diff_closed")) {
                continue;
            }
            const auto area = event.properties.value(QStringLiteral("area"));
            result.append(event.name + QStringLiteral(":") + (area ? area->primitiveValue().toString() : QString()));
        }
        return result;
    }

    // The rows and the presented flag are set before the session's UI state gets the pointer, so
    // whoever reacts to that last call finds a complete batch. `progress` stays owned by this
    // struct.
    void presentBatch(std::vector<WorkingTreeFile> files) {
        std::vector<ConflictBatchResolveProgress::FileProgress> entries;
        for (auto& file : files) {
            entries.push_back({std::move(file), ConflictBatchResolveProgress::FileState::of(
                                                    ConflictBatchResolveProgress::FileState::Case::pending),
                               std::nullopt});
        }
        progress.setFiles(std::move(entries));
        progress.setIsPresented(true);
        session.uiState().setBatchResolve(&progress);
    }
};

// Each case gets its own World, so no selection or batch carries over. The table never calls
// show(), so the screen has to be chosen from the session's state alone.
TEST(DiffOverlayTest, ChoosesBatchProgressThenConflictEditorThenDiffView) {
    struct Case {
        const char* name;
        bool batch;
        std::optional<GitFile> file;
        Screen screen;
        bool shown;
    };
    const std::vector<Case> cases{
        {"nothing", false, std::nullopt, Screen::none, false},
        {"batch alone", true, std::nullopt, Screen::batchProgress, true},
        {"batch over a conflict", true, conflicted("c.txt"), Screen::batchProgress, true},
        {"batch over a diff", true, unstaged("a.txt"), Screen::batchProgress, true},
        {"conflicted file", false, conflicted("c.txt"), Screen::conflict, true},
        {"unstaged file", false, unstaged("a.txt"), Screen::diff, true},
        {"staged file", false, staged("a.txt"), Screen::diff, true},
        {"committed file", false, committed("a.txt"), Screen::diff, true},
        {"no change kind", false, unstaged("a.txt", std::nullopt), Screen::diff, true},
    };
    for (const auto& c : cases) {
        World w;
        if (c.batch) w.presentBatch({WorkingTreeFile("c.txt", std::nullopt, GitChangeType::conflicted())});
        w.select(c.file);
        EXPECT_EQ(w.overlay->screen(), c.screen) << c.name;
        EXPECT_EQ(DiffOverlay::shouldShow(w.session), c.shown) << c.name;
    }

    // Closing the batch reveals what is selected, without a new load.
    World w;
    w.open(unstaged("a.txt"));
    w.presentBatch({WorkingTreeFile("c.txt", std::nullopt, GitChangeType::conflicted())});
    ASSERT_EQ(w.overlay->screen(), Screen::batchProgress);
    // Taken once the batch covers the diff. Comparing the full list again after onClose and a
    // drain shows that uncovering the diff asked the engine for nothing.
    const auto calls = w.diffCalls();
    w.batch.onClose();
    drainEvents();
    EXPECT_FALSE(w.progress.isPresented());
    EXPECT_EQ(w.overlay->screen(), Screen::diff);
    EXPECT_EQ(w.diffCalls(), calls);
}

TEST(DiffOverlayTest, BatchScreenOpensKeepsAndDeletesFiles) {
    World w;
    const WorkingTreeFile conflict("c.txt", std::nullopt, GitChangeType::conflicted());
    const WorkingTreeFile kept("k.txt", std::nullopt, GitChangeType::conflicted());
    const WorkingTreeFile gone("d.txt", std::nullopt, GitChangeType::conflicted());
    w.open(unstaged("a.txt"));
    w.presentBatch({conflict, kept, gone});
    const auto& arguments = w.batch;
    ASSERT_EQ(arguments.progress, &w.progress);

    // Delete marks the row at once, before the resolution has run.
    w.fake->on(&Protocol::readIndexStage).returns(std::optional<std::string>("bytes"));
    // The hold is in place before onDelete, so the resolution cannot get past its first read. The
    // deleted state checked next must therefore have been set by the callback itself.
    auto held = w.fake->hold(&Protocol::readIndexStage);
    arguments.onDelete(gone);
    // Index 2 is d.txt, the third file given to `presentBatch`.
    EXPECT_EQ(w.progress.files()[2].state.kind, ConflictBatchResolveProgress::FileState::Case::deleted);
    ASSERT_TRUE(held.waitUntilEntered());
    held.release();
    arguments.onKeep(kept);
    // Each file must be read exactly once; a second read would keep the condition false until the
    // wait gives up. The order of the two reads is left open.
    EXPECT_TRUE(processEventsUntil([&] {
        const auto log = w.fake->callLog();
        return std::count(log.begin(), log.end(), "readIndexStage(k.txt, 2)") == 1 &&
               std::count(log.begin(), log.end(), "readIndexStage(d.txt, 2)") == 1;
    }));

    // Open hides the batch and opens the row, here in the conflict editor.
    w.analytics.clear();
    arguments.onOpen(conflict);
    EXPECT_FALSE(w.progress.isPresented());
    EXPECT_EQ(w.selection().selectedFile(), GitFile::unstaged(conflict));
    EXPECT_EQ(w.overlay->screen(), Screen::conflict);
    // The close belongs to a.txt, the diff that was open behind the batch. No diff_opened follows,
    // because the conflict goes to the editor.
    EXPECT_EQ(w.selectionEvents(), (QStringList{"diff_closed:unstaged", "file_selected:conflict"}));
}

// The editor left open on a file behind the batch shows it as it was before
// the run: opening that row hands the file to the editor again, which loads it.
TEST(DiffOverlayTest, OpeningTheRowOfTheFileTheEditorShowsHandsItOverAgain) {
    World w;
    const WorkingTreeFile conflict("c.txt", std::nullopt, GitChangeType::conflicted());
    w.select(GitFile::unstaged(conflict));
    w.presentBatch({conflict});
    std::vector<std::optional<GitFile>> handed;
    // The overlay is the context object, so its reset in ~World ends the connection before the
    // session shuts down. That matters because `handed` is destroyed before `w`, and the lambda
    // writes to it.
    QObject::connect(&w.selection(), &RepositorySelectionController::selectedFileChanged, w.overlay.get(),
                     [&] { handed.push_back(w.selection().selectedFile()); });

    w.batch.onOpen(conflict);
    // The file was already selected, so setting it to the same value might emit nothing. At least
    // one emission is required and the last must carry the file; an empty selection in between is
    // allowed.
    ASSERT_FALSE(handed.empty());
    EXPECT_EQ(handed.back(), GitFile::unstaged(conflict));
    EXPECT_EQ(w.overlay->screen(), Screen::conflict);
}

TEST(DiffOverlayTest, ReportsSelectionChangesInOrder) {
    struct Step {
        std::optional<GitFile> file;
        QStringList events;
    };
    World w;
    w.select(unstaged("a.txt"));
    w.overlay->show();
    EXPECT_EQ(w.selectionEvents(), (QStringList{"file_selected:unstaged", "diff_opened:unstaged"}))
        << "the overlay appearing opens the pane";
    // The steps build on each other. Going from unstaged to staged keeps the pane open, so only
    // the selection is reported. Going to a conflict closes it under the area being left, and the
    // commit then opens it with nothing to close.
    const std::vector<Step> steps{
        {staged("a.txt"), {"file_selected:staged"}},
        {conflicted("c.txt"), {"diff_closed:staged", "file_selected:conflict"}},
        {committed("b.txt"), {"file_selected:commit", "diff_opened:commit"}},
        {std::nullopt, {"diff_closed:commit"}},
    };
    for (const auto& step : steps) {
        w.analytics.clear();
        w.select(step.file);
        EXPECT_EQ(w.selectionEvents(), step.events) << (step.file ? step.file->id() : std::string("none"));
    }

    // The mode is the setting's when the event is sent.
    w.settings.setIsSplitView(true);
    w.select(unstaged("a.txt"));
    const auto opened = w.analytics.last(QStringLiteral("diff_opened"));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->properties.value(QStringLiteral("mode"))->primitiveValue().toString(), QStringLiteral("split"));

    // Hidden, it reports nothing and loads nothing.
    w.overlay->hide();
    w.analytics.clear();
    const auto calls = w.diffCalls();
    w.select(unstaged("b.txt"));
    drainEvents();
    EXPECT_TRUE(w.selectionEvents().isEmpty());
    EXPECT_EQ(w.diffCalls(), calls);
}

TEST(DiffOverlayTest, OnlyTheLastOfABurstOfSelectionsLoads) {
    World w;
    w.open(unstaged("a.txt"));
    w.fake->clearCalls();
    // The three selections run in one turn with no event processing between them; the event loop
    // first runs inside `waitForText`. The exact call list then shows that b.txt and c.txt never
    // reached the engine.
    w.select(unstaged("b.txt"));
    w.select(unstaged("c.txt"));
    w.select(staged("d.txt"));
    w.waitForText("d.txt");
    EXPECT_EQ(w.diffCalls(), (std::vector<std::string>{"getStagedDiff(d.txt)"}));
}

TEST(DiffOverlayTest, AWorkingTreeChangeNeverCancelsAPendingSelectionLoad) {
    World w;
    // A committed file's diff is requested for the selected commit, so the id must be set before
    // such a file is selected. It gives the "c1:" in the expected texts.
    w.session.selection().setSelectedCommitId("c1");
    w.open(unstaged("a.txt"));
    auto& workingTree = w.session.context().workingTreeManager();

    // The version moves in the same turn as the selection, before its load starts.
    w.select(committed("x.txt"));
    emit workingTree.contentPublished();
    w.waitForText("c1:x.txt");

    // ... and while its load is in git.
    auto held = w.fake->hold(&Protocol::getFileDiff);
    w.select(committed("y.txt"));
    // Makes sure the load is inside the engine before the signal goes out. The drain then lets the
    // overlay handle the signal while the call is still blocked; a cancelled load would never show
    // "c1:y.txt".
    ASSERT_TRUE(held.waitUntilEntered());
    emit workingTree.fsTriggeredVersionChanged();
    drainEvents();
    held.release();
    w.waitForText("c1:y.txt");

    // A refresh reloads the selected working-tree row; a new selection cancels it.
    w.open(unstaged("a.txt"));
    w.fake->clearCalls();
    // The refresh for a.txt and the new selection fall in the same turn. A list with b.txt alone
    // proves the refresh was dropped before it read anything.
    emit workingTree.contentPublished();
    w.select(unstaged("b.txt"));
    w.waitForText("b.txt");
    EXPECT_EQ(w.diffCalls(), (std::vector<std::string>{"getUnstagedDiff(b.txt)"}));
}

}  // namespace

}  // namespace diff_overlay_tests
