// The selection controller over a context loaded from the scripted engine:
// the panes and selections each move leaves, what it reports, and the
// filtered commit list that follows the search and the loaded lists.
#include "Core/Git/RepositorySelectionController.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/BranchManager.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Managers/StashManager.h"
#include "Support/FakeGitRepository.h"
#include "Support/SessionReporters.h"
#include "Support/TaskWait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace repository_selection_controller_tests {

using namespace nemora;
using kelvane::ConflictOperation;
using kelvane::GitChangeType;
using kelvane::GitRef;
using kelvane::RefType;
using kelvane::WorkingTreeFile;
using Protocol = kelvane::GitRepositoryProtocol;
using nemora::testing::drainEvents;
using nemora::testing::waitForTask;
using IDs = std::vector<std::string>;

namespace {

// Every commit gets the same author, so a search for the author's name matches the whole history.
// The parents decide which commits a branch filter can reach.
kelvane::Commit makeCommit(std::string id, std::string title, std::vector<std::string> parents) {
    kelvane::Commit commit;
    commit.id = std::move(id);
    commit.title = std::move(title);
    commit.author.name = "Ada";
    commit.parents = std::move(parents);
    return commit;
}

// Newest first:
//   t3 topic <- t2 origin/topic <- c1
//   s1 stash entry <- c2
//   c2 main, tag "release" <- c1
//   c1 v1, branch "release" (root)
std::vector<kelvane::Commit> history() {
    return {makeCommit("t3", "Polish topic", {"t2"}), makeCommit("t2", "Start topic", {"c1"}),
            makeCommit("s1", "WIP on main", {"c2"}), makeCommit("c2", "Second", {"c1"}),
            makeCommit("c1", "Initial", {})};
}

// "release" is both a branch at c1 and a tag at c2, so the commit a lookup arrives at tells which
// of the two was used.
kelvane::RefsByCommit refs() {
    kelvane::RefsByCommit refs;
    refs.append(GitRef("main", "c2", RefType::localBranch));
    refs.append(GitRef("release", "c1", RefType::localBranch));
    refs.append(GitRef("topic", "t3", RefType::localBranch));
    refs.append(GitRef("origin/topic", "t2", RefType::remoteBranch));
    refs.append(GitRef("release", "c2", RefType::tag));
    refs.append(GitRef("v1", "c1", RefType::tag));
    return refs;
}

// Files are keyed by path, so a path given twice keeps only the later file. To describe a file
// with staged and unstaged changes, pass one file holding both.
kelvane::WorkingTreeStatus statusOf(const std::vector<WorkingTreeFile>& files) {
    kelvane::WorkingTreeStatus::Files map;
    for (const auto& file : files) map.insertOrAssign(file.path(), file);
    return kelvane::WorkingTreeStatus(std::move(map));
}

// The second constructor argument is the staged change and the third the unstaged one; an empty
// side means no change there.
WorkingTreeFile unstaged(const std::string& path) { return WorkingTreeFile(path, std::nullopt, GitChangeType::modified()); }
WorkingTreeFile staged(const std::string& path) { return WorkingTreeFile(path, GitChangeType::modified(), std::nullopt); }
// A conflict sits on the unstaged side, which is why a selected conflict is expected under an id
// such as "m.txt::unstaged".
WorkingTreeFile conflicted(const std::string& path) {
    return WorkingTreeFile(path, std::nullopt, GitChangeType::conflicted());
}

struct Session : nemora::testing::SessionReporters {
    std::shared_ptr<nemora::testing::FakeGitRepository> fake = std::make_shared<nemora::testing::FakeGitRepository>();
    RepositoryContext context{fake, fake->url(), auth, crashes, clock};
    RepositoryUIState uiState;
    // Held by pointer because the controller has to be made after the context is loaded, and that
    // happens in the constructor's body.
    std::unique_ptr<RepositorySelectionController> selection;

    // Loads the history, refs and stash of the sketch above, with a clean
    // tree, then makes the controller.
    explicit Session(bool loaded = true) {
        // The answers are scripted before the load, which reads them. With false the context stays
        // unloaded, for tests of what happens before the lists arrive.
        if (loaded) {
            fake->on(&Protocol::getAllCommits).returns(history());
            fake->on(&Protocol::getRefs).returns(refs());
            fake->on(&Protocol::getHEADBranch).returns(std::optional<std::string>("main"));
            fake->on(&Protocol::getStashes).returns({kelvane::Stash("s1", 0, "WIP on main", {})});
            waitForTask(context.loadInitialData(100));
        }
        // Made last, since the controller computes its filtered list while it is constructed and
        // would otherwise start from an empty history.
        selection = std::make_unique<RepositorySelectionController>(context, uiState, analytics);
    }

    // Reloads the working tree with these files and operation.
    void workingTree(const std::vector<WorkingTreeFile>& files,
                     std::optional<ConflictOperation> operation = std::nullopt) {
        // Both answers are set on each call, so leaving out the operation also clears one set by
        // an earlier call.
        fake->on(&Protocol::getWorkingTreeStatus).returns(statusOf(files));
        fake->on(&Protocol::conflictOperation).returns(operation);
        waitForTask(context.refreshWorkingTree());
    }

    // Gives the id, which is the path and the side it was taken from, as in "a.txt::staged", so
    // one comparison checks both.
    std::string selectedFile() const {
        const auto& file = selection->selectedFile();
        return file ? file->id() : "<none>";
    }

    // Joins the staged count, unstaged count and conflict flag of the last report, each followed
    // by a space: two staged files and one unstaged give "2 1 false " with the trailing space. A
    // missing property appears as "?", so it cannot pass for a value.
    std::string openedEvent() const {
        const auto event = analytics.last("working_tree_opened");
        if (!event) return "<none>";
        std::string text;
        for (const char* key : {"staged_file_count", "unstaged_file_count", "is_conflict"}) {
            const auto value = event->properties.value(QString::fromLatin1(key));
            text += value ? value->primitiveValue().toString().toStdString() : "?";
            text += " ";
        }
        return text;
    }
};

// Notification counts of the panes and selections, taken together.
struct Spies {
    QSignalSpy view;
    QSignalSpy inspector;
    QSignalSpy commit;
    QSignalSpy file;

    // Counting starts here, so create the spies after the state is arranged and just before the
    // call under test; otherwise the setup's own signals are included.
    explicit Spies(Session& s)
        : view(&s.uiState, &RepositoryUIState::showWorkingTreeViewChanged),
          inspector(&s.uiState, &RepositoryUIState::toggleInspectorChanged),
          commit(s.selection.get(), &RepositorySelectionController::selectedCommitIdChanged),
          file(s.selection.get(), &RepositorySelectionController::selectedFileChanged) {}
};

}  // namespace

TEST(RepositorySelectionControllerTest, ShowingTheWorkingTreeClearsTheCommitAndReportsOnlyWhenSomethingWasHidden) {
    const struct {
        const char* name;
        bool viewShown;
        bool inspectorShown;
        int viewSignals;
        int inspectorSignals;
        bool reported;
    } cases[] = {
        {"both shown already: nothing", true, true, 0, 0, false},
        {"inspector hidden", true, false, 0, 1, true},
        {"working tree hidden", false, true, 1, 0, true},
        {"both hidden", false, false, 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        // Two staged files and one unstaged give the report unequal counts, so swapped properties
        // would be noticed.
        s.workingTree({staged("a.txt"), staged("b.txt"), unstaged("c.txt")});
        // Selecting a commit hides the working tree and shows the inspector, so it has to come
        // before the two setters that arrange the case.
        s.selection->selectCommit("c2");
        s.uiState.setShowWorkingTreeView(c.viewShown);
        s.uiState.setToggleInspector(c.inspectorShown);
        Spies spies(s);

        s.selection->showWorkingTreeIfNeeded();

        EXPECT_TRUE(s.uiState.showWorkingTreeView());
        EXPECT_TRUE(s.uiState.toggleInspector());
        EXPECT_EQ(spies.view.count(), c.viewSignals);
        EXPECT_EQ(spies.inspector.count(), c.inspectorSignals);
        // With both panes already shown the call changes nothing, and the selected commit stays as
        // well.
        EXPECT_EQ(s.selection->selectedCommitId(),
                  c.reported ? std::nullopt : std::optional<std::string>("c2"));
        EXPECT_EQ(spies.commit.count(), c.reported ? 1 : 0);
        EXPECT_EQ(s.analytics.count("working_tree_opened"), c.reported ? 1 : 0);
        EXPECT_EQ(s.openedEvent(), c.reported ? "2 1 false " : "<none>");
    }
}

TEST(RepositorySelectionControllerTest, FirstWorkingTreeFilePrefersUnstagedFiles) {
    const struct {
        const char* name;
        // The staged case lists b.txt before a.txt and still expects a.txt, so "first" does not
        // mean the order given here. In the mixed case z.txt wins over a.txt and b.txt because
        // staged files count only when nothing is unstaged.
        std::vector<WorkingTreeFile> files;
        std::string selected;
        bool workingTreeShown;
    } cases[] = {
        {"only staged files: the first staged", {staged("b.txt"), staged("a.txt")}, "a.txt::staged", true},
        {"an unstaged file wins", {staged("a.txt"), staged("b.txt"), unstaged("z.txt")}, "z.txt::unstaged", true},
        {"nothing changed: selection cleared, tree not shown", {}, "<none>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.workingTree(c.files);
        // A file that is not in the tree is selected first, so each case, the empty one included,
        // has to change the selection exactly once.
        s.selection->setSelectedFile(GitFile::unstaged(unstaged("old.txt")));
        Spies spies(s);

        s.selection->selectFirstWorkingTreeFile();

        EXPECT_EQ(s.selectedFile(), c.selected);
        EXPECT_EQ(spies.file.count(), 1);
        EXPECT_EQ(s.uiState.showWorkingTreeView(), c.workingTreeShown);
        EXPECT_EQ(s.analytics.count("working_tree_opened"), c.workingTreeShown ? 1 : 0);
    }
}

TEST(RepositorySelectionControllerTest, AfterAnOperationStepTheScreenFollowsTheConflictState) {
    const struct {
        const char* name;
        std::vector<WorkingTreeFile> files;
        // An operation without conflicts waits to be continued and leaves no file selected. With
        // conflicts the first of them is selected, even though a staged file sorts before it.
        std::optional<ConflictOperation> operation;
        std::string selected;
        bool workingTreeShown;
    } cases[] = {
        {"abort leaving a clean tree: file cleared, tree hidden", {}, std::nullopt, "<none>", false},
        {"continue stopped on new conflicts: first conflict selected",
         {staged("a.txt"), conflicted("m.txt"), conflicted("n.txt")}, ConflictOperation::rebase, "m.txt::unstaged",
         true},
        {"operation waiting to continue: tree shown, no file", {staged("a.txt")}, ConflictOperation::cherryPick,
         "<none>", true},
        {"finished with changes left: file cleared, tree kept", {unstaged("a.txt")}, std::nullopt, "<none>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.workingTree(c.files, c.operation);
        // The tree starts out shown, so the test sees whether it is hidden; that happens only in
        // the case with neither files nor an operation.
        s.uiState.setShowWorkingTreeView(true);
        s.selection->setSelectedFile(GitFile::staged(staged("old.txt")));

        s.selection->updateAfterOperationProgress();

        EXPECT_EQ(s.selectedFile(), c.selected);
        EXPECT_EQ(s.uiState.showWorkingTreeView(), c.workingTreeShown);
        EXPECT_TRUE(s.uiState.toggleInspector());
    }
}

TEST(RepositorySelectionControllerTest, SelectingACommitReplacesTheWorkingTreeAndShowsTheInspector) {
    for (const std::optional<std::string>& id : {std::optional<std::string>("c2"), std::optional<std::string>()}) {
        SCOPED_TRACE(id.value_or("nil"));
        Session s;
        // All three values start opposite to what selecting c2 must leave: tree shown, inspector
        // hidden, a file selected.
        s.uiState.setShowWorkingTreeView(true);
        s.uiState.setToggleInspector(false);
        s.selection->setSelectedFile(GitFile::unstaged(unstaged("a.txt")));

        s.selection->selectCommit(id);

        EXPECT_EQ(s.selection->selectedCommitId(), id);
        // Clearing the commit selection leaves the working tree where it was.
        EXPECT_EQ(s.uiState.showWorkingTreeView(), !id.has_value());
        EXPECT_TRUE(s.uiState.toggleInspector());
        // The file selection goes in both passes, also when the id is nil and the tree stays
        // shown.
        EXPECT_EQ(s.selectedFile(), "<none>");
    }
}

TEST(RepositorySelectionControllerTest, SelectedCommitAndFileNotifyOnlyOnChange) {
    Session s;
    s.selection->selectCommit("c2");
    const GitFile file = GitFile::committed(kelvane::CommittedFile("a.txt", GitChangeType::modified()));
    // Set after the commit, because selecting a commit clears the file.
    s.selection->setSelectedFile(file);
    Spies spies(s);

    // Setting the same id again must leave the file alone as well; only a real change of commit
    // clears it.
    s.selection->setSelectedCommitId("c2");
    s.selection->setSelectedFile(file);
    EXPECT_EQ(s.selectedFile(), "a.txt::committed");
    EXPECT_EQ(spies.commit.count(), 0);
    EXPECT_EQ(spies.file.count(), 0);

    // One call, two notifications: the new id, and the file that belonged to the previous commit
    // being cleared.
    s.selection->setSelectedCommitId("c1");
    EXPECT_EQ(s.selection->selectedCommitId(), std::optional<std::string>("c1"));
    EXPECT_EQ(s.selectedFile(), "<none>");
    EXPECT_EQ(spies.commit.count(), 1);
    EXPECT_EQ(spies.file.count(), 1);
}

TEST(RepositorySelectionControllerTest, SelectBranchFindsBranchesThenTagsThenStashesByHash) {
    const struct {
        std::optional<std::string> name;
        // The commit the name must lead to, or nothing when it matches no branch, tag or stash
        // hash. A stash is found by its hash s1 only, not by its position or its message.
        std::optional<std::string> selected;
    } cases[] = {
        {"topic", "t3"},
        {"origin/topic", "t2"},
        {"release", "c1"},  // the local branch wins over the tag of the same name
        {"v1", "c1"},
        {"s1", "s1"},
        {"stash@{0}", std::nullopt},
        {"WIP on main", std::nullopt},
        {"nowhere", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.value_or("nil"));
        Session s;
        s.uiState.setShowWorkingTreeView(true);
        s.selection->setSelectedFile(GitFile::unstaged(unstaged("a.txt")));
        Spies spies(s);
        std::vector<std::string> completions;

        s.selection->selectBranch(c.name, [&](const std::string& hash) { completions.push_back(hash); });

        if (c.selected) {
            EXPECT_EQ(s.selection->selectedCommitId(), c.selected);
            // The callback runs exactly once and receives the commit's hash, not the name that was
            // asked for.
            EXPECT_EQ(completions, IDs{*c.selected});
            EXPECT_FALSE(s.uiState.showWorkingTreeView());
            EXPECT_EQ(s.selectedFile(), "<none>");
        } else {
            EXPECT_TRUE(completions.empty());
            // A name that is not found leaves the whole screen alone: the counts are summed, so a
            // single signal from any pane or selection fails the case.
            EXPECT_EQ(spies.commit.count() + spies.file.count() + spies.view.count() + spies.inspector.count(), 0);
        }
    }
}

TEST(RepositorySelectionControllerTest, SelectBranchDoesNothingBeforeTheBranchListsLoad) {
    Session s(false);
    // The stash is loaded and s1 would match it, so the missing branch lists are the only reason
    // for the lookup to do nothing.
    s.fake->on(&Protocol::getStashes).returns({kelvane::Stash("s1", 0, "WIP on main", {})});
    waitForTask(s.context.refreshStashes());
    bool called = false;
    s.selection->selectBranch("s1", [&](const std::string&) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(s.selection->selectedCommitId(), std::nullopt);
}

TEST(RepositorySelectionControllerTest, SearchChangesRefreshTheSuggestedTokens) {
    Session s;
    QSignalSpy suggestions(&s.uiState, &RepositoryUIState::suggestedTokensChanged);
    s.selection->setSearchQuery("a");
    EXPECT_EQ(s.uiState.suggestedTokens().size(), 4u);
    // A branch token in use leaves one suggestion fewer, three instead of four. The query and the
    // token change each publish the suggestions once, hence two signals.
    s.selection->setSearchTokens({SearchToken{SearchToken::Kind::branch, std::nullopt}});
    EXPECT_EQ(s.selection->searchTokens().size(), 1);
    EXPECT_EQ(s.uiState.suggestedTokens().size(), 3u);
    EXPECT_EQ(suggestions.count(), 2);
    EXPECT_EQ(s.selection->searchQuery(), "a");
}

TEST(RepositorySelectionControllerTest, BannerOnlyWhileChangesAreOutOfSight) {
    const struct {
        const char* name;
        bool changes;
        bool viewShown;
        bool fileSelected;
        bool banner;
    } cases[] = {
        {"changes, tree hidden, no file", true, false, false, true},
        {"a file is selected", true, false, true, false},
        {"the tree is shown", true, true, false, false},
        {"a clean tree", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.workingTree(c.changes ? std::vector<WorkingTreeFile>{unstaged("a.txt")} : std::vector<WorkingTreeFile>{});
        s.uiState.setShowWorkingTreeView(c.viewShown);
        if (c.fileSelected) {
            // A committed file that is not among the changes: any selected file keeps the banner
            // away, not just one from the working tree.
            s.selection->setSelectedFile(GitFile::committed(kelvane::CommittedFile("b.txt", GitChangeType::added())));
        }
        EXPECT_EQ(s.uiState.showWorkingTreeBanner(s.context, *s.selection), c.banner);
    }
}

TEST(RepositorySelectionControllerTest, ANewControllerHoldsTheFilteredList) {
    Session s;
    QSignalSpy passes(s.selection.get(), &RepositorySelectionController::filteredCommitIDsComputed);
    // Without a search the list is the whole history, newest first, with the stash's commit s1
    // included.
    EXPECT_EQ(s.selection->filteredCommitIDs(), (IDs{"t3", "t2", "s1", "c2", "c1"}));
    // Lets a recomputation left queued by the constructor run. The spy was connected after
    // construction, so it would count such a second pass.
    drainEvents();
    EXPECT_EQ(passes.count(), 0) << "computed while constructed, not again";
}

TEST(RepositorySelectionControllerTest, TenInputChangesInOneTurnGiveOneRecomputation) {
    Session s;
    QSignalSpy passes(s.selection.get(), &RepositorySelectionController::filteredCommitIDsComputed);
    QSignalSpy published(s.selection.get(), &RepositorySelectionController::filteredCommitIDsChanged);
    CommitManager& commits = s.context.commitManager();

    // Each of these alone would change the list; together they end with
    // the commits reachable from "topic" only.
    s.selection->setSearchQuery("o");
    s.selection->setSearchQuery("initial");
    s.selection->setSearchTokens({SearchToken{SearchToken::Kind::branch, std::nullopt}});
    s.selection->setSearchQuery("top");
    // Added and removed within the same turn, so the history ends as it began; a pass in between
    // would have seen n1.
    commits.addCommit(makeCommit("n1", "New on main", {"c2"}));
    commits.removeCommit("n1");
    s.selection->setSearchQuery("topic");
    // Emitted by hand with no data changed, to show that these notifications join the same pending
    // pass rather than each starting one.
    emit s.context.branchManager().branchesChanged();
    emit s.context.stashManager().stashesChanged();
    s.selection->setSearchQuery("topic ");
    // Nothing is computed during the changes themselves; the pass waits for the event loop, which
    // has not run yet.
    EXPECT_EQ(passes.count(), 0);
    EXPECT_EQ(published.count(), 0);

    drainEvents();
    EXPECT_EQ(passes.count(), 1);
    EXPECT_EQ(published.count(), 1);
    // From topic at t3 the parents lead to t2 and c1. The commits c2 and s1 are not on that path.
    // The trailing space in the query does not stop the branch from matching.
    EXPECT_EQ(s.selection->filteredCommitIDs(), (IDs{"t3", "t2", "c1"}));
}

TEST(RepositorySelectionControllerTest, FilteredListIsWrittenOnlyWhenItDiffers) {
    Session s;
    QSignalSpy passes(s.selection.get(), &RepositorySelectionController::filteredCommitIDsComputed);
    QSignalSpy published(s.selection.get(), &RepositorySelectionController::filteredCommitIDsChanged);

    // Every commit is Ada's: the list stays as it was.
    s.selection->setSearchQuery("ada");
    drainEvents();
    // The pass did run; only its result equals the current list, so nothing is published.
    EXPECT_EQ(passes.count(), 1);
    EXPECT_EQ(published.count(), 0);

    s.selection->setSearchTokens({SearchToken{SearchToken::Kind::stash, std::nullopt}});
    // With the query emptied, the stash token alone reduces the list to the stash's commit. Token
    // and query change in one turn, so the list is published once.
    s.selection->setSearchQuery("");
    drainEvents();
    EXPECT_EQ(s.selection->filteredCommitIDs(), IDs{"s1"});
    EXPECT_EQ(published.count(), 1);

    // A branch moved under a branch token changes what is reachable.
    s.selection->setSearchTokens({SearchToken{SearchToken::Kind::branch, std::nullopt}});
    s.selection->setSearchQuery("release");
    drainEvents();
    // The branch "release" is at the root commit, so nothing but c1 is reachable. Had the tag of
    // that name at c2 been used, c2 would be listed too.
    EXPECT_EQ(s.selection->filteredCommitIDs(), IDs{"c1"});
    kelvane::RefsByCommit moved;
    moved.append(GitRef("release", "c2", RefType::localBranch));
    // The search stays the same here; the branch update alone has to start the pass. From c2 the
    // list now reaches c2 and c1, but not s1, which is a child of c2.
    s.context.branchManager().updateBranches(moved);
    drainEvents();
    EXPECT_EQ(s.selection->filteredCommitIDs(), (IDs{"c2", "c1"}));
    // One publication each for the stash filter, the branch filter and the moved branch; the
    // search for the author added none.
    EXPECT_EQ(published.count(), 3);
}

}  // namespace repository_selection_controller_tests
