// The selection sync over the scripted engine: the delete-conflict detour
// and its late answers, and which reloads recount the lines.
#include "Features/WorkingTree/WorkingTreeSelectionSync.h"

#include "Features/WorkingTree/WorkingTreeWorld.h"
#include <kelvane/GitCommand/GitError.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace working_tree_selection_sync_tests {

using namespace nemora;
using namespace nemora::testing;
using kelvane::GitChangeType;
using kelvane::GitError;
using kelvane::WorkingTreeFile;
using Event = kelvane::GitEvent;
using Protocol = kelvane::GitRepositoryProtocol;

namespace {

WorkingTreeFile conflicted(const std::string& path) {
    return WorkingTreeFile(path, std::nullopt, GitChangeType::conflicted());
}

// Ours and base exist for every path; theirs only for paths in `theirs`.
void deletedByThemExcept(WorkingTreeWorld& w, std::vector<std::string> theirs) {
    w.fake->on(&Protocol::getFileContent).answers([theirs](const std::string& path, const std::string& ref) {
        const bool missing = ref == ":3" && std::find(theirs.begin(), theirs.end(), path) == theirs.end();
        if (missing) throw GitError::fileNotFound(path, ref);
        return std::string("text\n");
    });
}

TEST(WorkingTreeSelectionSyncTest, ALateAnswerForARowTheUserLeftIsDropped) {
    WorkingTreeWorld w(true);
    w.workingTree({conflicted("gone.txt"), conflicted("both.txt")});
    deletedByThemExcept(w, {"both.txt"});
    ASSERT_TRUE(w.model->hasUnmergedFiles());

    // The first row's lookup is held in git; the user moves to the second.
    auto first = w.fake->hold(&Protocol::getFileContent);
    w.model->setSelectedRow("gone.txt::unstaged");
    ASSERT_TRUE(first.waitUntilEntered());
    w.model->setSelectedRow("both.txt::unstaged");
    ASSERT_TRUE(processEventsUntil([&] { return w.selectedFileId() == "both.txt::unstaged"; }));

    first.release();
    ASSERT_TRUE(w.fake->waitForCall(&Protocol::getFileContent, 6));
    drainEvents();
    EXPECT_EQ(w.selectedFileId(), "both.txt::unstaged");
    EXPECT_FALSE(w.model->showDeleteConflictAlert());
    EXPECT_EQ(w.model->pendingDeleteConflictFile(), std::nullopt);
}

TEST(WorkingTreeSelectionSyncTest, ADeleteConflictAsksInsteadOfOpeningAndPlainDeletionsOpenAtOnce) {
    struct Case {
        std::string name;
        std::vector<WorkingTreeFile> files;
        std::string row;
        bool asks;
    };
    const std::vector<Case> cases{
        {"deleted by them while merging", {conflicted("gone.txt")}, "gone.txt::unstaged", true},
        {"a deleted file with nothing unmerged",
         {WorkingTreeFile("gone.txt", std::nullopt, GitChangeType::deleted())}, "gone.txt::unstaged", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkingTreeWorld w(true);
        w.workingTree(c.files);
        deletedByThemExcept(w, {});
        w.session.selection().setSelectedFile(unstagedRow("before.txt"));
        w.model->setSelectedRow(c.row);
        if (c.asks) {
            ASSERT_TRUE(processEventsUntil([&] { return w.model->showDeleteConflictAlert(); }));
            EXPECT_EQ(w.model->deleteConflictKind(), ConflictKind::deletedByThem);
            drainEvents();
            EXPECT_EQ(w.selectedFileId(), "before.txt::unstaged") << "the selected file stays";
        } else {
            EXPECT_EQ(w.selectedFileId(), c.row);
            EXPECT_EQ(w.fake->callCount(&Protocol::getFileContent), 0u) << "no conflict lookup";
        }
    }
}

// The conflict editor opens another conflicted file (its batch list, a saved
// resolution moving on): the list's highlight follows the open file, without
// a second conflict lookup; several rows held by the user stay.
TEST(WorkingTreeSelectionSyncTest, AFileOpenedElsewhereTakesTheHighlightWithItOnce) {
    WorkingTreeWorld w(true);
    w.workingTree({conflicted("a.txt"), conflicted("b.txt"), changed("c.txt")});
    deletedByThemExcept(w, {"a.txt", "b.txt"});
    w.model->setSelectedRow("a.txt::unstaged");
    ASSERT_TRUE(processEventsUntil([&] { return w.selectedFileId() == "a.txt::unstaged"; }));
    drainEvents();
    const auto lookups = w.fake->callCount(&Protocol::getFileContent);

    w.session.selection().setSelectedFile(unstagedRow("b.txt", GitChangeType::conflicted()));
    EXPECT_EQ(w.model->selectedRow(), std::optional<std::string>("b.txt::unstaged"));
    drainEvents();
    EXPECT_EQ(w.selectedFileId(), "b.txt::unstaged");
    EXPECT_EQ(w.fake->callCount(&Protocol::getFileContent), lookups) << "no second lookup";
    EXPECT_FALSE(w.model->showDeleteConflictAlert());

    // A file of no list (a commit's) leaves the highlight where it is.
    w.session.selection().setSelectedFile(GitFile::committed(kelvane::CommittedFile("z.txt", GitChangeType::modified())));
    EXPECT_EQ(w.model->selectedRow(), std::optional<std::string>("b.txt::unstaged"));

    w.model->setSelectedUnstagedRows({"b.txt::unstaged", "c.txt::unstaged"});
    w.session.selection().setSelectedFile(unstagedRow("a.txt", GitChangeType::conflicted()));
    EXPECT_EQ(w.model->selectedUnstagedRows().size(), 2u);
}

TEST(WorkingTreeSelectionSyncTest, AFolderReloadRecountsTheLinesAndAStagingReloadDoesNot) {
    WorkingTreeWorld w(true);
    w.workingTree({changed("a.txt"), changed("b.txt")});
    w.model->setSelectedRow("a.txt::unstaged");

    w.script({stagedFile("a.txt"), changed("b.txt")});
    w.fake->sendEvent(Event::FileStaged{"a.txt"});
    ASSERT_TRUE(processEventsUntil([&] {
        return w.model->selectedRow() == "b.txt::unstaged" && !w.model->coordinator().isBusy();
    }));
    EXPECT_EQ(w.selectedFileId(), "b.txt::unstaged");
    EXPECT_EQ(w.fake->callCount(&Protocol::getLineStats), 0u);

    // Changed or not, a reload the folder watcher asked for recounts.
    waitForTask(w.tree().loadWorkingTreeFromFS());
    EXPECT_TRUE(w.fake->waitForCall(&Protocol::getLineStats, 1));
}

}  // namespace

}  // namespace working_tree_selection_sync_tests
