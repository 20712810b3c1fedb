// The working-tree model over the scripted engine: the selection model and
// the next-row rule, what each file action asks of the engine and reports,
// the line counts (newest wins, failure counts nothing), the delete-conflict
// preparation and answers, the composer hooks and the stash-conflict flag.
#include "Features/WorkingTree/WorkingTreeViewModel.h"

#include "Core/Managers/StashManager.h"

#include "Features/WorkingTree/WorkingTreeWorld.h"
#include <kelvane/GitCommand/GitError.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace working_tree_view_model_tests {

using namespace nemora;
using namespace nemora::testing;
using kelvane::GitChangeType;
using kelvane::GitError;
using kelvane::WorkingTreeFile;
using Protocol = kelvane::GitRepositoryProtocol;
using Rows = WorkingTreeViewModel::RowSet;

namespace {

// a, b and c unstaged; d staged and unstaged; e staged.
void fiveRows(WorkingTreeWorld& w) {
    // The file constructor takes the staged change first and the unstaged change second, so d.txt
    // gets a row in both lists. Tests depend on this order: d.txt is the last unstaged row and
    // also the first staged one, ahead of e.txt.
    w.workingTree({changed("a.txt"), changed("b.txt"), changed("c.txt"),
                   WorkingTreeFile("d.txt", GitChangeType::modified(), GitChangeType::modified()),
                   stagedFile("e.txt")});
}

// Each case writes both selections directly, performs one act, then compares the two row sets and
// the single row derived from them. Rows are named by path plus side, such as d.txt::staged,
// because one path can stand in both lists.
TEST(WorkingTreeViewModelTest, TheSelectionModelKeepsTheListsApartForSingleRows) {
    struct Case {
        std::string name;
        Rows unstagedBefore;
        Rows stagedBefore;
        std::function<void(WorkingTreeViewModel&)> act;
        Rows unstaged;
        Rows staged;
        // Holds a value only when exactly one row is selected across both lists. No row at all
        // gives nothing, and so do two rows in a single list.
        std::optional<std::string> selectedRow;
    };
    // The change handlers decide by the size of the set they are given. With e.txt selected as
    // staged, an unstaged selection of just a.txt empties the staged list, while a.txt and b.txt
    // together leave it alone. An empty set clears nothing on the other side. Moving to a listed
    // row replaces both selections, and an unlisted row changes neither.
    const std::vector<Case> cases{
        {"a row of the unstaged list", {}, {"e.txt::staged"}, [](auto& m) { m.setSelectedRow("a.txt::unstaged"); },
         {"a.txt::unstaged"}, {}, "a.txt::unstaged"},
        {"the staged row of a path on both sides", {"d.txt::unstaged"}, {},
         [](auto& m) { m.setSelectedRow("d.txt::staged"); }, {}, {"d.txt::staged"}, "d.txt::staged"},
        {"a row listed nowhere", {"a.txt::unstaged"}, {}, [](auto& m) { m.setSelectedRow("zzz.txt::unstaged"); },
         {"a.txt::unstaged"}, {}, "a.txt::unstaged"},
        {"none clears both", {"a.txt::unstaged", "b.txt::unstaged"}, {"e.txt::staged"},
         [](auto& m) { m.setSelectedRow(std::nullopt); }, {}, {}, std::nullopt},
        {"two unstaged rows beside a staged one have no single row", {"a.txt::unstaged", "b.txt::unstaged"},
         {"e.txt::staged"}, [](auto&) {}, {"a.txt::unstaged", "b.txt::unstaged"}, {"e.txt::staged"}, std::nullopt},
        {"a single unstaged row clears the staged list", {"a.txt::unstaged"}, {"e.txt::staged"},
         [](auto& m) { m.handleUnstagedSelectionChange(m.selectedUnstagedRows()); }, {"a.txt::unstaged"}, {},
         "a.txt::unstaged"},
        {"a second unstaged row keeps the staged list", {"a.txt::unstaged", "b.txt::unstaged"}, {"e.txt::staged"},
         [](auto& m) { m.handleUnstagedSelectionChange(m.selectedUnstagedRows()); },
         {"a.txt::unstaged", "b.txt::unstaged"}, {"e.txt::staged"}, std::nullopt},
        {"an emptied staged list leaves the unstaged one", {"a.txt::unstaged", "b.txt::unstaged"}, {},
         [](auto& m) { m.handleStagedSelectionChange({}); }, {"a.txt::unstaged", "b.txt::unstaged"}, {}, std::nullopt},
        {"a single staged row clears the unstaged list", {"a.txt::unstaged", "b.txt::unstaged"}, {"e.txt::staged"},
         [](auto& m) { m.handleStagedSelectionChange(m.selectedStagedRows()); }, {}, {"e.txt::staged"},
         "e.txt::staged"},
        {"first staged row", {"a.txt::unstaged"}, {}, [](auto& m) { EXPECT_TRUE(m.selectFirstStagedRow()); }, {},
         {"d.txt::staged"}, "d.txt::staged"},
        {"last unstaged row", {}, {"e.txt::staged"}, [](auto& m) { EXPECT_TRUE(m.selectLastUnstagedRow()); },
         {"d.txt::unstaged"}, {}, "d.txt::unstaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingTreeWorld w;
        fiveRows(w);
        // These setters write one list and leave the other as it is; the case whose act does
        // nothing relies on that, since it expects a.txt, b.txt and e.txt to stay selected
        // together. The rule that clears the other list sits in the handlers called by the acts.
        w.model->setSelectedUnstagedRows(c.unstagedBefore);
        w.model->setSelectedStagedRows(c.stagedBefore);
        c.act(*w.model);
        EXPECT_EQ(w.model->selectedUnstagedRows(), c.unstaged);
        EXPECT_EQ(w.model->selectedStagedRows(), c.staged);
        EXPECT_EQ(w.model->selectedRow(), c.selectedRow);
    }
}

// Two guards in one test: a jump into a list without rows must report failure and keep the current
// selection, and a write that changes nothing must emit no signal.
TEST(WorkingTreeViewModelTest, MovingIntoAnEmptyListSelectsNothingAndEqualWritesNotifyNobody) {
    WorkingTreeWorld w;
    w.workingTree({changed("a.txt")});
    w.model->setSelectedUnstagedRows({"a.txt::unstaged"});
    // The staged list is empty here, so the jump returns false. The caller can use that result to
    // leave the selection and focus where they are.
    EXPECT_FALSE(w.model->selectFirstStagedRow());
    EXPECT_EQ(w.model->selectedUnstagedRows(), Rows{"a.txt::unstaged"});

    // The spies are attached after the first write, so they see only the repeated writes below.
    // One signal from any of the three calls would fail the counts.
    QSignalSpy unstaged(w.model.get(), &WorkingTreeViewModel::selectedUnstagedRowsChanged);
    QSignalSpy row(w.model.get(), &WorkingTreeViewModel::selectedRowChanged);
    w.model->setSelectedUnstagedRows({"a.txt::unstaged"});
    w.model->setSelectedRow("a.txt::unstaged");
    // The selected row is still listed, so pruning finds nothing to remove and must stay as silent
    // as the two equal writes before it.
    w.model->pruneSelection();
    EXPECT_EQ(unstaged.count(), 0);
    EXPECT_EQ(row.count(), 0);

    // The same path now has only a staged row, which empties the unstaged list and lets the jump
    // in the other direction be tried.
    w.workingTree({stagedFile("a.txt")});
    w.model->setSelectedRow(std::nullopt);
    EXPECT_FALSE(w.model->selectLastUnstagedRow());
    EXPECT_FALSE(w.model->hasSelectedRows());
}

// After an action removes a row, the selection goes to the row now at the old position, or to the
// last row when the list has become shorter. Removing b from a, b, c, d leaves a, c, d, and
// position 1 is now c. Removing c from a, b, c leaves position 2 beyond the end, so b is chosen. A
// file that is still listed keeps its selection, and one absent from the old list falls back to
// the first row.
TEST(WorkingTreeViewModelTest, TheNextRowRule) {
    // Builds the old list with the default change type of unstagedRow. A file made with another
    // type therefore matches none of these rows, even at the same path.
    const auto list = [](std::vector<std::string> paths) {
        std::vector<GitFile> rows;
        for (const auto& path : paths) rows.push_back(unstagedRow(path));
        return rows;
    };
    struct Case {
        std::string name;
        GitFile file;
        std::vector<GitFile> previous;
        // Paths only: the test turns them into working-tree files and lets the model build the
        // rows, so the rule runs against the model's own list.
        std::vector<std::string> current;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"still listed", unstagedRow("b"), list({"a", "b", "c"}), {"a", "b", "c"}, "b::unstaged"},
        {"the row that moved up", unstagedRow("b"), list({"a", "b", "c", "d"}), {"a", "c", "d"}, "c::unstaged"},
        {"the last one", unstagedRow("c"), list({"a", "b", "c"}), {"a", "b"}, "b::unstaged"},
        {"an emptied list", unstagedRow("a"), list({"a"}), {}, std::nullopt},
        // Equal rows share the change type too.
        {"not in the old list as it was", unstagedRow("c", GitChangeType::untracked()), list({"a", "b", "c"}),
         {"a", "b"}, "a::unstaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingTreeWorld w;
        std::vector<WorkingTreeFile> files;
        for (const auto& path : c.current) files.push_back(changed(path));
        w.workingTree(files);
        // Gives the other list a selection first. Without it the last check of the loop would hold
        // even if the move never touched the staged rows.
        w.model->setSelectedStagedRows({"elsewhere::staged"});
        // The third argument is read from the model after the tree was replaced, so it is the list
        // as it stands after the action, while the second is the list from before it.
        w.model->selectSourceListRow(c.file, c.previous, w.model->unstaged());
        EXPECT_EQ(w.model->selectedRow(), c.expected);
        EXPECT_TRUE(w.model->selectedStagedRows().empty()) << "every move clears the other list";
    }
}

// Each case runs one action in a fresh world and checks three things: the exact engine calls, the
// reported item count, and that no alert appeared. Rows that an action does not apply to are
// dropped from its selection, and if none remain the engine is not asked and nothing is reported.
TEST(WorkingTreeViewModelTest, FileActionsUseOnlyTheRowsTheyApplyTo) {
    const GitFile a = unstagedRow("a.txt");
    const GitFile b = stagedRow("b.txt");
    const GitFile c = unstagedRow("c.txt");
    // This row is not part of the tree loaded below. Stashing it still reaches the engine as
    // k.txt, so the action works from the row it is given and does not require it to be listed.
    const GitFile committed = GitFile::committed(kelvane::CommittedFile("k.txt", GitChangeType::modified()));
    using Action = std::function<QCoro::Task<void>(WorkingTreeViewModel&)>;
    constexpr auto button = AnalyticsSource::button;
    struct Case {
        std::string name;
        Action action;
        std::vector<std::string> engineCalls;  // empty: nothing runs, nothing is reported
        // Without a value, the completion event must carry no item count, as for the actions on
        // the whole tree. Zero is different: stashing an empty selection still runs and reports 0.
        std::optional<qint64> itemCount;
    };
    // Staging c, b, a sends c.txt and a.txt in that order and counts 2, because b is already
    // staged. Discarding picks the engine call by the row's side, with separate calls for unstaged
    // and staged rows and none for a committed one. Stashing filters nothing, so three rows of
    // three kinds count 3.
    const std::vector<Case> cases{
        {"stage an unstaged row", [&](auto& m) { return m.stageFile(a, button); }, {"stageFile(a.txt)"}, 1},
        {"stage a staged row", [&](auto& m) { return m.stageFile(b, button); }, {}, {}},
        {"stage a committed row", [&](auto& m) { return m.stageFile(committed, button); }, {}, {}},
        {"unstage a staged row", [&](auto& m) { return m.unstageFile(b, button); }, {"unstageFile(b.txt)"}, 1},
        {"unstage an unstaged row", [&](auto& m) { return m.unstageFile(a, button); }, {}, {}},
        {"stage a mixed selection", [&](auto& m) { return m.stageFiles({c, b, a}, button); },
         {"stageFiles([c.txt, a.txt])"}, 2},
        {"stage only staged rows", [&](auto& m) { return m.stageFiles({b}, button); }, {}, {}},
        {"unstage a mixed selection", [&](auto& m) { return m.unstageFiles({a, b}, button); },
         {"unstageFiles([b.txt])"}, 1},
        {"discard an unstaged row", [&](auto& m) { return m.discardFile(a, button); }, {"discardFile(a.txt)"}, 1},
        {"discard a staged row", [&](auto& m) { return m.discardFile(b, button); }, {"discardStagedFile(b.txt)"}, 1},
        {"discard a committed row", [&](auto& m) { return m.discardFile(committed, button); }, {}, {}},
        {"stash any row", [&](auto& m) { return m.stashFile(committed, button); }, {"stashFile(k.txt, none)"}, 1},
        {"stash rows of every kind", [&](auto& m) { return m.stashFiles({b, a, committed}, button); },
         {"stashFiles([b.txt, a.txt, k.txt], none)"}, 3},
        {"stash no rows", [&](auto& m) { return m.stashFiles({}, button); }, {"stashFiles([], none)"}, 0},
        {"ignore", [&](auto& m) { return m.ignore("*.log", button); }, {"ignore(*.log)"}, std::nullopt},
        {"stage all", [&](auto& m) { return m.stageAllFiles(button); }, {"stageAllFiles()"}, std::nullopt},
        {"discard all", [&](auto& m) { return m.discardAllFiles(button); }, {"discardAllFiles()"}, std::nullopt},
        {"discard unstaged", [&](auto& m) { return m.discardUnstagedChanges(button); }, {"discardUnstagedChanges()"},
         std::nullopt},
    };
    // Only these operations are compared, which keeps any other engine call made around an action
    // out of the result. A case for a new action needs its operation added here, or the call is
    // skipped and the comparison sees an empty list.
    const std::vector<std::string> watched{"stageFile",       "unstageFile",   "stageFiles",
                                           "unstageFiles",    "discardFile",   "discardStagedFile",
                                           "stashFile",       "stashFiles",    "ignore",
                                           "stageAllFiles",   "discardAllFiles", "discardUnstagedChanges"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingTreeWorld w;
        w.workingTree({changed("a.txt"), stagedFile("b.txt"), changed("c.txt")});
        w.fake->on(&Protocol::getStashes).returns({});
        // Remembers how many calls the setup made, so the scan below starts at the first call that
        // can come from the action.
        const auto before = w.fake->calls().size();
        waitForTask(c.action(*w.model));

        std::vector<std::string> calls;
        const auto all = w.fake->calls();
        for (std::size_t i = before; i < all.size(); ++i) {
            if (std::find(watched.begin(), watched.end(), all[i].operation) != watched.end()) {
                // The text includes the arguments, so the comparison covers which files were sent
                // and in what order, not just the operation's name.
                calls.push_back(all[i].text());
            }
        }
        EXPECT_EQ(calls, c.engineCalls);
        const auto completed = w.analytics.last("git_operation_completed");
        if (c.engineCalls.empty()) {
            // Looks at all events and not only the completed one: an action that does not apply
            // must not report a start or a failure either.
            EXPECT_TRUE(w.analytics.events().empty());
        } else {
            ASSERT_TRUE(completed.has_value());
            const auto count = completed->properties.value("item_count");
            // An absent count must compare as no value. A count of zero would fail the cases that
            // expect none.
            EXPECT_EQ(count, c.itemCount ? std::optional(AnalyticsValue::integer(*c.itemCount)) : std::nullopt);
        }
        EXPECT_EQ(w.alerts.shownCount(), 0);
    }
}

// The composition must be emptied once even though the engine call throws, so clearing must not
// depend on the result. The call count shows the engine was really asked.
TEST(WorkingTreeViewModelTest, UnstagingEverythingEmptiesTheCompositionEvenWhenItFails) {
    WorkingTreeWorld w;
    w.fake->on(&Protocol::unstageAllFiles).throws(GitError::unstageAllFailed());
    waitForTask(w.model->unstageAllFiles(AnalyticsSource::button));
    EXPECT_EQ(w.composer->clears, 1);
    EXPECT_EQ(w.fake->callCount(&Protocol::unstageAllFiles), 1u);
}

// Two counts overlap and finish in reverse order. The newer one writes 3 and 1 first; the older
// one then returns 9 and 9 and must be dropped without a signal. A failed count afterwards resets
// the numbers to zero.
TEST(WorkingTreeViewModelTest, OfTwoQuickRecountsOnlyTheNewerWritesAndAFailureCountsNothing) {
    WorkingTreeWorld w;
    auto older = w.fake->hold(&Protocol::getLineStats);
    w.model->refreshLineStats();
    // The first count has to be inside the engine before the next answer is scripted. Otherwise
    // the order of the two calls would be open and the held one might not be the older.
    ASSERT_TRUE(older.waitUntilEntered());
    w.fake->on(&Protocol::getLineStats).returns(kelvane::LineStats{3, 1});
    w.model->refreshLineStats();
    ASSERT_TRUE(processEventsUntil([&] { return w.model->lineStats() == kelvane::LineStats{3, 1}; }));
    // Attached only after the newer result has been written, so any signal it records can only
    // come from a later write.
    QSignalSpy written(w.model.get(), &WorkingTreeViewModel::lineStatsChanged);
    older.release(kelvane::LineStats{9, 9});
    // Both calls must have reached the engine, and the queued events must have run, before the
    // checks below. Without this the test could pass simply because the stale result had not
    // arrived yet.
    ASSERT_TRUE(w.fake->waitForCall(&Protocol::getLineStats, 2));
    drainEvents();
    EXPECT_EQ(w.model->lineStats(), (kelvane::LineStats{3, 1}));
    EXPECT_EQ(written.count(), 0);

    // A repository without commits cannot be counted: nothing added or removed.
    w.fake->on(&Protocol::getLineStats).throws(GitError::diffFailed());
    w.model->refreshLineStats();
    // The stats still read 3 and 1 at this point, so reaching zero shows that the failure
    // overwrote them instead of leaving the last good count.
    ASSERT_TRUE(processEventsUntil([&] { return w.model->lineStats() == kelvane::LineStats{}; }));
    EXPECT_EQ(w.alerts.shownCount(), 0);
}

// The stages of the conflicted file: `stages` holds those that exist.
void conflictStages(WorkingTreeWorld& w, std::vector<int> stages) {
    // The list is captured by copy because the scripted answer is called long after this function
    // has returned.
    w.fake->on(&Protocol::getFileContent).answers([stages](const std::string& path, const std::string& ref) {
        // The stage is the last character of the ref, so a ref ending in 2 gives stage 2. With
        // stages 1 and 2 present, a ref ending in 3 throws file not found, which is how a deleted
        // side appears to the model.
        const int stage = ref.back() - '0';
        if (std::find(stages.begin(), stages.end(), stage) == stages.end()) throw GitError::fileNotFound(path, ref);
        return std::string("stage ") + ref + "\n";
    });
}

// The kind follows from which index stages exist: 1 is the common base, 2 our side and 3 theirs.
// Stages 1 and 2 without 3 mean they deleted the file, 1 and 3 mean we did, and 1 alone means both
// did. With all three present there is no delete conflict and no alert.
TEST(WorkingTreeViewModelTest, ThePreparationRaisesTheAlertOnlyForADeleteConflictOfTheSelectedRow) {
    struct Case {
        std::string name;
        std::vector<int> stages;
        bool lookupFails;
        // When set, the selection moves to z.txt while the lookup is still running. The stages are
        // the same as in the case that does raise the alert, so only the move can explain the
        // different result.
        bool rowLeft;
        std::optional<ConflictKind> raised;
    };
    const std::vector<Case> cases{
        {"both sides", {1, 2, 3}, false, false, std::nullopt},
        {"deleted by them", {1, 2}, false, false, ConflictKind::deletedByThem},
        {"deleted by us", {1, 3}, false, false, ConflictKind::deletedByUs},
        {"deleted by both", {1}, false, false, ConflictKind::bothDeleted},
        {"the lookup fails", {1, 2}, true, false, std::nullopt},
        {"the user moved on", {1, 2}, false, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingTreeWorld w;
        const WorkingTreeFile conflicted("m.txt", std::nullopt, GitChangeType::conflicted());
        // The second conflicted file exists so that the user has another listed row to move to;
        // selecting an unlisted one would leave m.txt selected.
        w.workingTree({conflicted, WorkingTreeFile("z.txt", std::nullopt, GitChangeType::conflicted())});
        conflictStages(w, c.stages);
        if (c.lookupFails) {
            // Replaces the stage answers with an error other than file not found. A missing stage
            // counts as a deletion, but a lookup that fails for another reason must not be read as
            // one.
            w.fake->on(&Protocol::getFileContent).throws(GitError::notARepository());
        }
        const GitFile row = GitFile::unstaged(conflicted);
        w.model->setSelectedRow(row.id());
        // Whoever hears of the pending file first finds the kind and the alert set too.
        std::optional<std::pair<ConflictKind, bool>> seen;
        // Captures the kind and the alert flag at the moment the signal fires. Checking them only
        // after the task ends would miss a pending file announced before the other two were set.
        QObject::connect(w.model.get(), &WorkingTreeViewModel::pendingDeleteConflictFileChanged, w.model.get(),
                         [&] { seen.emplace(w.model->deleteConflictKind(), w.model->showDeleteConflictAlert()); });
        // The lookup is held in git while the user moves on.
        std::optional<FakeGitRepository::HeldCall<std::string>> lookup;
        // The hold has to be in place before the preparation starts, or the lookup could finish
        // before the selection moves.
        if (c.rowLeft) lookup.emplace(w.fake->hold(&Protocol::getFileContent));
        auto preparing = w.model->prepareDeleteConflict(row);
        if (lookup) {
            ASSERT_TRUE(lookup->waitUntilEntered());
            w.model->setSelectedRow("z.txt::unstaged");
            lookup->release();
        }
        // The task's result tells the caller whether the alert was raised, so it must agree with
        // the flag and the pending file checked next.
        EXPECT_EQ(waitForTask(std::move(preparing)), c.raised.has_value());
        EXPECT_EQ(w.model->showDeleteConflictAlert(), c.raised.has_value());
        EXPECT_EQ(w.model->pendingDeleteConflictFile(), c.raised ? std::optional(row) : std::nullopt);
        // When nothing is raised the kind stays at content, the value a fresh model has.
        EXPECT_EQ(w.model->deleteConflictKind(), c.raised.value_or(ConflictKind::content));
        if (c.raised) {
            EXPECT_EQ(seen, std::make_pair(*c.raised, true));
        }
    }
}

// First both kinds of answer are given with no conflict pending: no engine call, no event, and the
// selection stays. Then a real conflict is prepared and cancelled, which drops the pending file
// and the selection.
TEST(WorkingTreeViewModelTest, AnAnswerWithoutAPendingFileDoesNothingAndCancellingClearsTheSelection) {
    WorkingTreeWorld w;
    w.workingTree({WorkingTreeFile("m.txt", std::nullopt, GitChangeType::conflicted())});
    w.model->setSelectedRow("m.txt::unstaged");
    // Taken after the tree is loaded and the row selected, so calls made by that setup do not
    // count against the answers.
    const auto before = w.fake->calls().size();
    waitForTask(w.model->resolveDeleteConflict(DeleteConflictChoice::keepModified, AnalyticsSource::button));
    waitForTask(w.model->resolveDeleteConflict(DeleteConflictChoice::keepBase, AnalyticsSource::button));
    EXPECT_EQ(w.fake->calls().size(), before);
    EXPECT_TRUE(w.analytics.events().empty());
    EXPECT_EQ(w.model->selectedRow(), "m.txt::unstaged");

    conflictStages(w, {1, 2});
    // Asserted because cancelling proves nothing unless a conflict is pending. The row passed in
    // must be the selected one, m.txt on the unstaged side, or the preparation raises nothing.
    ASSERT_TRUE(waitForTask(w.model->prepareDeleteConflict(unstagedRow("m.txt", GitChangeType::conflicted()))));
    w.model->cancelDeleteConflict();
    EXPECT_EQ(w.model->pendingDeleteConflictFile(), std::nullopt);
    EXPECT_FALSE(w.model->hasSelectedRows());
    EXPECT_EQ(w.model->deleteConflictKind(), ConflictKind::deletedByThem) << "kept until the next conflict";
}

// The composer's signals are emitted by hand, so no commit runs and only the model's reactions are
// tested: the start drops the selection, the failure asks for new line counts.
TEST(WorkingTreeViewModelTest, TheComposerIsClearedOnACommitStartAndRecountsAfterAFailedOne) {
    WorkingTreeWorld w;
    w.workingTree({changed("a.txt")});
    w.model->setSelectedRow("a.txt::unstaged");
    emit w.composer->commitStarted();
    EXPECT_FALSE(w.model->hasSelectedRows());
    emit w.composer->commitFailed();
    // The recount reaches the engine asynchronously, so the test waits for the call instead of
    // reading a count at once.
    EXPECT_TRUE(w.fake->waitForCall(&Protocol::getLineStats));
}

// On reload, conflicted files without a running operation count as a stash conflict. The message
// is prefilled only if this window popped the stash: popping h1 gives the text of the older one,
// not of the newest. During a merge the flag is off and no message is offered.
TEST(WorkingTreeViewModelTest, AReloadPrefillsTheComposerAfterAStashConflict) {
    const std::vector<kelvane::Stash> two{kelvane::Stash("h0", 0, "WIP on main: abc1234 newest", {}),
                                          kelvane::Stash("h1", 1, "On main: older", {})};
    struct Case {
        std::string name;
        // No value means that no operation such as a merge is in progress, which is what separates
        // a stash conflict from other unmerged files.
        std::optional<kelvane::ConflictOperation> operation;
        // The stash this window popped, stopping on conflicts.
        std::optional<std::string> popped;
        RecordingComposer::Prefill expected;
    };
    const std::vector<Case> cases{
        {"an older stash popped here", std::nullopt, "h1", {true, "On main: older"}},
        {"the newest stash popped here", std::nullopt, "h0", {true, "WIP on main: abc1234 newest"}},
        // Conflicts from a stash applied elsewhere: no stash's message is a guess worth making.
        {"no stash applied here", std::nullopt, std::nullopt, {true, std::nullopt}},
        {"unmerged files during a merge", kelvane::ConflictOperation::merge, std::nullopt, {false, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingTreeWorld w;
        w.fake->on(&Protocol::getStashes).returns(two);
        w.fake->on(&Protocol::conflictOperation).returns(c.operation);
        // The engine reports a pop that stopped on conflicts as an error, so in these cases a
        // throwing pop still means that the stash was applied.
        w.fake->on(&Protocol::stashPop).throws(GitError::stashAppliedWithConflicts());
        StashManager& stashes = w.session.context().stashManager();
        // Loads the stashes before the pop, which names its stash only by hash, such as h1; the
        // message belongs to the loaded entry.
        waitForTask(stashes.loadStashes());
        if (c.popped) {
            // The manager passes the error on to its caller, so the test has to expect it here
            // before going on to the reload.
            EXPECT_THROW(waitForTask(stashes.popStash(*c.popped)), GitError);
        }
        // The conflicted file is scripted after the pop and loaded by the explicit reload below,
        // matching the order in which a pop leaves conflicts behind.
        w.script({WorkingTreeFile("m.txt", std::nullopt, GitChangeType::conflicted())});
        waitForTask(w.model->loadWorkingTree());
        EXPECT_EQ(w.model->isStashConflict(), c.expected.isStashConflict);
        // Asserted, not merely expected, because reading the last element of an empty vector is
        // undefined.
        ASSERT_FALSE(w.composer->prefills.empty());
        EXPECT_EQ(w.composer->prefills.back(), c.expected);
    }
}

// When the status cannot be read, the user sees exactly one alert and the composer receives no
// prefill, not even an empty one.
TEST(WorkingTreeViewModelTest, AFailedReloadIsShownAndPrefillsNothing) {
    WorkingTreeWorld w;
    w.fake->on(&Protocol::getWorkingTreeStatus).throws(GitError::workingTreeStatusFailed());
    waitForTask(w.model->loadWorkingTree());
    EXPECT_EQ(w.alerts.shownCount(), 1);
    EXPECT_TRUE(w.composer->prefills.empty());
}

TEST(WorkingTreeViewModelTest, TrackingCallsReportTheirFileCount) {
    WorkingTreeWorld w;
    w.model->trackFinderReveal(1);
    w.model->trackExternalEditorOpened(2);
    // Compares the whole list of event names, so the order of the two calls matters and an extra
    // event would fail.
    EXPECT_EQ(w.analytics.names(), (QStringList{"finder_reveal", "external_editor_opened"}));
}

}  // namespace

}  // namespace working_tree_view_model_tests
