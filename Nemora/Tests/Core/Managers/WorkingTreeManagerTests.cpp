/*
 * Runs a WorkingTreeManager against a scripted fake repository and checks its return values,
 * signals, lists and the exact git calls it makes. A test sets the fake's answers first, then
 * blocks on the manager's task with waitForTask, then reads the results. Loads read the status and
 * the conflict state, and publish only when one of them differs from what is already held. Signal
 * counts start when a spy is built, so where a spy is created decides which loads it covers. The
 * last two tests leave loading aside and compare the fake's call log for staging, ignoring and
 * discarding.
 */
#include "Core/Managers/WorkingTreeManager.h"

#include "Core/Managers/ConflictManager.h"
#include "Core/Services/GitActionHistory.h"
#include <kelvane/GitCommand/GitError.h>
#include "Support/FakeGitRepository.h"
#include "Support/TaskWait.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace working_tree_manager_tests {

using namespace nemora;
using kelvane::GitChangeType;
using kelvane::GitError;
using kelvane::WorkingTreeFile;
using kelvane::WorkingTreeStatus;
using nemora::testing::FakeGitRepository;
using nemora::testing::waitForTask;
using Protocol = kelvane::GitRepositoryProtocol;
namespace fs = std::filesystem;

namespace {

// Keyed by path, so a path given twice keeps only its last entry.
WorkingTreeStatus statusOf(const std::vector<WorkingTreeFile>& files) {
    WorkingTreeStatus::Files map;
    for (const auto& file : files) map.insertOrAssign(file.path(), file);
    return WorkingTreeStatus(std::move(map));
}

// The second argument is the staged side and the third the unstaged side, so this file has a
// change in the working tree only and nothing in the index.
WorkingTreeFile modifiedFile(const std::string& path) { return WorkingTreeFile(path, std::nullopt, GitChangeType::modified()); }
WorkingTreeFile conflictedFile(const std::string& path) {
    return WorkingTreeFile(path, GitChangeType::conflicted(), GitChangeType::conflicted());
}

// "path:change" per row, in list order.
std::vector<std::string> picture(const std::vector<GitFile>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.path() + ":" + kelvane::describe(row.changeType()));
    return out;
}

// Counts every signal of the manager.
struct Spies {
    // Build this after the set-up loads: signals emitted before construction are not counted.
    explicit Spies(WorkingTreeManager& manager)
        : hasChanges(&manager, &WorkingTreeManager::hasChangesChanged),
          hasUnmergedFiles(&manager, &WorkingTreeManager::hasUnmergedFilesChanged),
          contentPublished(&manager, &WorkingTreeManager::contentPublished),
          fsTriggeredVersion(&manager, &WorkingTreeManager::fsTriggeredVersionChanged),
          unstaged(&manager, &WorkingTreeManager::unstagedChanged),
          staged(&manager, &WorkingTreeManager::stagedChanged) {}

    // Returning one map lets a single comparison cover all six signals, so a test also fails on a
    // signal it did not expect, and the failure output names it.
    std::map<std::string, qsizetype> counts() const {
        return {{"hasChanges", hasChanges.count()},     {"hasUnmergedFiles", hasUnmergedFiles.count()},
                {"contentPublished", contentPublished.count()}, {"fsTriggeredVersion", fsTriggeredVersion.count()},
                {"unstaged", unstaged.count()},         {"staged", staged.count()}};
    }

    QSignalSpy hasChanges, hasUnmergedFiles, contentPublished, fsTriggeredVersion, unstaged, staged;
};

// The keys must match those of counts() exactly, because map equality compares keys as well as
// values. A signal added to one has to be added to the other.
std::map<std::string, qsizetype> noSignals() {
    return {{"hasChanges", 0}, {"hasUnmergedFiles", 0}, {"contentPublished", 0},
            {"fsTriggeredVersion", 0}, {"unstaged", 0}, {"staged", 0}};
}

// Member order matters: the fake exists before both managers take it, and conflicts exists before
// manager receives its address. Destruction runs in reverse, so manager goes before the object it
// points to. The publications spy is attached before a test body runs and therefore counts from
// the very first load.
struct Fixture {
    std::shared_ptr<FakeGitRepository> fake = std::make_shared<FakeGitRepository>();
    ConflictManager conflicts{fake};
    WorkingTreeManager manager{fake, fake->url(), &conflicts, nullptr};
    QSignalSpy publications{&manager, &WorkingTreeManager::contentPublished};
};

}  // namespace

// The task's bool tells whether the load published. The first load returns true even for an empty
// status, so a listener can tell "loaded and clean" from "not loaded yet".
TEST(WorkingTreeManagerTest, FirstLoadPublishesEvenWhenCleanAndAnUnchangedReloadEmitsNothing) {
    Fixture f;
    EXPECT_TRUE(waitForTask(f.manager.loadWorkingTree()));
    EXPECT_EQ(f.publications.count(), 1);
    EXPECT_FALSE(f.manager.hasChanges());
    EXPECT_TRUE(f.manager.unstaged().empty());

    // The same changes in another order are the same status.
    f.fake->on(&Protocol::getWorkingTreeStatus)
        .returnsOnce(statusOf({modifiedFile("b.txt"), modifiedFile("a.txt")}))
        .returns(statusOf({modifiedFile("a.txt"), modifiedFile("b.txt")}));
    // Uses up the one-time answer (b, a). The load after it gets the standing answer (a, b), which
    // holds equal content and so returns false.
    EXPECT_TRUE(waitForTask(f.manager.loadWorkingTree()));
    EXPECT_EQ(f.publications.count(), 2);
    EXPECT_TRUE(f.manager.hasChanges());

    // Created after two loads, so its zeros speak for the third load alone, while f.publications
    // keeps its running total of 2.
    Spies spies(f.manager);
    EXPECT_FALSE(waitForTask(f.manager.loadWorkingTree()));
    EXPECT_EQ(spies.counts(), noSignals());
    EXPECT_EQ(f.publications.count(), 2);
    EXPECT_EQ(picture(f.manager.unstaged()), (std::vector<std::string>{"a.txt:modified", "b.txt:modified"}));
}

TEST(WorkingTreeManagerTest, OnlyTheContinueFlagChangingMovesContentVersionWithoutListSignals) {
    Fixture f;
    f.fake->on(&Protocol::getWorkingTreeStatus).returns(statusOf({modifiedFile("a.txt")}));
    // The first load sees a merge with no conflicted file, which allows continuing; the second
    // sees no operation. The status is identical both times, so the flag is the only difference.
    f.fake->on(&Protocol::conflictOperation).returnsOnce(kelvane::ConflictOperation::merge).returns(std::nullopt);
    waitForTask(f.manager.loadWorkingTree());
    EXPECT_TRUE(f.conflicts.canContinueOperation());

    Spies spies(f.manager);
    QSignalSpy continueFlag(&f.conflicts, &ConflictManagerProtocol::canContinueOperationChanged);
    EXPECT_TRUE(waitForTask(f.manager.loadWorkingTree()));
    auto expected = noSignals();
    // The file list did not change, so neither list signal may fire; contentPublished alone
    // reports the change of the flag.
    expected["contentPublished"] = 1;
    EXPECT_EQ(spies.counts(), expected);
    EXPECT_EQ(f.publications.count(), 2);
    EXPECT_FALSE(f.conflicts.canContinueOperation());
    EXPECT_EQ(continueFlag.count(), 1);
}

TEST(WorkingTreeManagerTest, FsTriggeredVersionMovesAfterEverySuccessfulFileSystemReloadOnly) {
    Fixture f;
    Spies spies(f.manager);
    // Two loads, one publication: the first publishes as a first load, the second finds nothing
    // new, yet the version goes from 0 to 2.
    waitForTask(f.manager.loadWorkingTreeFromFS());
    waitForTask(f.manager.loadWorkingTreeFromFS());  // unchanged: publishes nothing, still counts
    EXPECT_EQ(f.manager.fsTriggeredVersion(), 2);
    EXPECT_EQ(f.publications.count(), 1);
    EXPECT_EQ(spies.fsTriggeredVersion.count(), 2);

    f.fake->on(&Protocol::getWorkingTreeStatus).throwsOnce(GitError::workingTreeStatusFailed());
    EXPECT_THROW(waitForTask(f.manager.loadWorkingTreeFromFS()), GitError);
    // The earlier failure was armed for one call only, so this time the status is read and the
    // load fails at a later step. The version must stay at 2 for both failures.
    f.fake->on(&Protocol::conflictOperation).throwsOnce(GitError::workingTreeStatusFailed());
    EXPECT_THROW(waitForTask(f.manager.loadWorkingTreeFromFS()), GitError);
    EXPECT_EQ(f.manager.fsTriggeredVersion(), 2);
}

TEST(WorkingTreeManagerTest, ListsFollowTheStatusSortedByCodePointOfTheComposedPath) {
    // Expected rows use the "path:change" form of picture(); conflicted holds bare paths.
    struct Case {
        std::string label;
        std::vector<WorkingTreeFile> files;
        std::vector<std::string> unstaged, staged;
        bool hasUnmergedFiles;
        std::vector<std::string> conflicted;
    };
    // Composed, the first character is U+00E9 (233), which sorts after "f" (102). Compared as
    // stored, "e" (101) would come before it. The row still shows the path in its decomposed
    // spelling.
    const std::string decomposed = "e\xCC\x81.txt";   // e + combining acute: "é" once composed
    const std::string fullwidth = "\xEF\xBD\x9E.txt";  // U+FF5E
    // In UTF-16 this starts with the surrogate 0xD83D, below 0xFF5E, so comparing code units would
    // put it first. By code point 0x1F600 is the larger and comes last.
    const std::string emoji = "\xF0\x9F\x98\x80.txt";  // U+1F600, before U+FF5E in UTF-16
    // Plain code-point order gives B (66), C (67), a (97), with no grouping of folders. A rename
    // is listed under its new path. In the last case c.txt and the unstaged half of d.txt are
    // hidden while a.txt is in conflict, and a.txt, conflicted on both sides, appears only in the
    // unstaged list.
    const std::vector<Case> cases = {
        {"upper case before lower, folders by name",
         {modifiedFile("a.txt"), modifiedFile("C/d.txt"), modifiedFile("B.txt")},
         {"B.txt:modified", "C/d.txt:modified", "a.txt:modified"}, {}, false, {}},
        {"composed form and code-point order",
         {modifiedFile(emoji), modifiedFile(fullwidth), modifiedFile(decomposed), modifiedFile("f.txt")},
         {"f.txt:modified", decomposed + ":modified", fullwidth + ":modified", emoji + ":modified"}, {}, false, {}},
        {"both sides, untracked and a rename",
         {WorkingTreeFile("both.txt", GitChangeType::modified(), GitChangeType::modified()),
          WorkingTreeFile("new.txt", std::nullopt, GitChangeType::untracked()),
          WorkingTreeFile("to.txt", GitChangeType::renamed("from.txt"), std::nullopt)},
         {"both.txt:modified", "new.txt:untracked"},
         {"both.txt:modified", "to.txt:renamed(from: from.txt)"}, false, {}},
        {"while conflicts remain only they and the staged files show",
         {modifiedFile("c.txt"), WorkingTreeFile("b.txt", GitChangeType::modified(), std::nullopt),
          conflictedFile("a.txt"), WorkingTreeFile("d.txt", GitChangeType::added(), GitChangeType::modified())},
         {"a.txt:conflicted"}, {"b.txt:modified", "d.txt:added"}, true, {"a.txt"}},
    };
    for (const auto& c : cases) {
        // A fresh fixture per case keeps one case's status from affecting the next.
        Fixture f;
        f.fake->on(&Protocol::getWorkingTreeStatus).returns(statusOf(c.files));
        waitForTask(f.manager.loadWorkingTree());
        // The label is streamed into the failure text because the line number is the same for
        // every case.
        EXPECT_EQ(picture(f.manager.unstaged()), c.unstaged) << c.label;
        EXPECT_EQ(picture(f.manager.staged()), c.staged) << c.label;
        EXPECT_EQ(f.manager.hasUnmergedFiles(), c.hasUnmergedFiles) << c.label;
        EXPECT_TRUE(f.manager.hasChanges()) << c.label;
        std::vector<std::string> conflicted;
        for (const auto& file : f.manager.conflictedFiles()) conflicted.push_back(file.path());
        EXPECT_EQ(conflicted, c.conflicted) << c.label;
    }
}

TEST(WorkingTreeManagerTest, RowsCarryBothChangeTypesOfTheirPath) {
    Fixture f;
    f.fake->on(&Protocol::getWorkingTreeStatus)
        .returns(statusOf({WorkingTreeFile("both.txt", GitChangeType::added(), GitChangeType::deleted())}));
    waitForTask(f.manager.loadWorkingTree());
    // These must be ASSERTs: reading element 0 of an empty list below would be undefined
    // behaviour.
    ASSERT_EQ(f.manager.unstaged().size(), 1u);
    ASSERT_EQ(f.manager.staged().size(), 1u);
    // The row from either list has to report both sides, so the unstaged row also knows the file
    // is added in the index.
    for (const GitFile& row : {f.manager.unstaged()[0], f.manager.staged()[0]}) {
        ASSERT_NE(row.workingTreeFile(), nullptr);
        EXPECT_EQ(row.workingTreeFile()->staged(), GitChangeType::added());
        EXPECT_EQ(row.workingTreeFile()->unstaged(), GitChangeType::deleted());
    }
}

TEST(WorkingTreeManagerTest, AFailedLoadWritesNothingAndLeavesTheContinueFlag) {
    Fixture f;
    f.fake->on(&Protocol::getWorkingTreeStatus).returns(statusOf({modifiedFile("a.txt")}));
    f.fake->on(&Protocol::conflictOperation).returns(kelvane::ConflictOperation::merge);
    waitForTask(f.manager.loadWorkingTree());
    ASSERT_TRUE(f.conflicts.canContinueOperation());

    f.fake->on(&Protocol::getWorkingTreeStatus).returns(statusOf({conflictedFile("a.txt")}));
    // The status has already been replaced by a conflicted one, and the failure comes from a
    // different call of the same load. Had the load stored results as it went, the row would now
    // read a.txt:conflicted.
    f.fake->on(&Protocol::theirsBranchName).throwsOnce(GitError::workingTreeStatusFailed());
    Spies spies(f.manager);
    EXPECT_THROW(waitForTask(f.manager.loadWorkingTree()), GitError);
    EXPECT_EQ(spies.counts(), noSignals());
    EXPECT_TRUE(f.conflicts.canContinueOperation());
    EXPECT_EQ(picture(f.manager.unstaged()), (std::vector<std::string>{"a.txt:modified"}));
}

TEST(WorkingTreeManagerTest, ALoadThatStartedEarlierDoesNotPutItsOlderStatusBack) {
    Fixture f;
    // The first status call stops inside the fake until release() supplies its answer, which lets
    // the test choose the order in which the two loads finish.
    auto older = f.fake->hold(&Protocol::getWorkingTreeStatus);
    auto first = f.manager.loadWorkingTree();
    // Without this wait the second load could reach the fake first and take the held call,
    // reversing the order under test.
    ASSERT_TRUE(older.waitUntilEntered());

    f.fake->on(&Protocol::getWorkingTreeStatus).returns(statusOf({modifiedFile("new.txt")}));
    EXPECT_TRUE(waitForTask(f.manager.loadWorkingTree()));
    // The older answer arrives after new.txt was published. The first load must drop it and return
    // false, leaving one publication in total.
    older.release(statusOf({modifiedFile("old.txt")}));
    EXPECT_FALSE(waitForTask(std::move(first)));
    EXPECT_EQ(picture(f.manager.unstaged()), (std::vector<std::string>{"new.txt:modified"}));
    EXPECT_EQ(f.publications.count(), 1);
}

// The whole log is compared at the end, so an extra, missing or reordered call fails, as does a
// changed argument.
TEST(WorkingTreeManagerTest, ForwardsMakeOneEngineCallEach) {
    Fixture f;
    kelvane::DiffHunk hunk;
    hunk.header = "@@ -1 +1 @@";
    const WorkingTreeFile file = modifiedFile("a.txt");
    waitForTask(f.manager.stageFile("a.txt"));
    waitForTask(f.manager.stageFiles({"a.txt", "b.txt"}));
    waitForTask(f.manager.unstageFile("a.txt"));
    waitForTask(f.manager.unstageFiles({"b.txt"}));
    waitForTask(f.manager.stageAllFiles());
    waitForTask(f.manager.unstageAllFiles());
    waitForTask(f.manager.stageHunk(hunk, file));
    waitForTask(f.manager.unstageHunk(hunk, file));
    // A line may lack one of its two numbers; the log writes the absent one as "none", so this
    // call shows "none, 7" and the next "4, none".
    waitForTask(f.manager.stageLine(2, DiffLineModel{std::nullopt, 7}, hunk, file));
    waitForTask(f.manager.unstageLine(3, DiffLineModel{4, std::nullopt}, hunk, file));
    waitForTask(f.manager.discardAllFiles());
    waitForTask(f.manager.discardUnstagedChanges());
    waitForTask(f.manager.ignore("*.log"));
    f.fake->on(&Protocol::getRawStagedDiff).returns("diff --git");
    EXPECT_EQ(waitForTask(f.manager.getRawStagedDiff()), "diff --git");
    EXPECT_EQ(f.fake->callLog(), (std::vector<std::string>{
                                     "stageFile(a.txt)", "stageFiles([a.txt, b.txt])", "unstageFile(a.txt)",
                                     "unstageFiles([b.txt])", "stageAllFiles()", "unstageAllFiles()",
                                     "stageHunk(@@ -1 +1 @@, a.txt)", "unstageHunk(@@ -1 +1 @@, a.txt)",
                                     "stageLine(2, none, 7, @@ -1 +1 @@, a.txt)",
                                     "unstageLine(3, 4, none, @@ -1 +1 @@, a.txt)", "discardAllFiles()",
                                     "discardUnstagedChanges()", "ignore(*.log)", "getRawStagedDiff()"}));
}

TEST(WorkingTreeManagerTest, ADiscardRecordsOnlyAfterGitSucceededAndNeverWithoutAReadableFile) {
    // A real directory is needed because the manager looks at files on disk before discarding.
    QTemporaryDir folder;
    auto fake = std::make_shared<FakeGitRepository>(folder.path().toStdString());
    GitActionHistory history;
    // The history is declared before the manager, so it outlives the pointer handed over here. No
    // conflict manager is passed, as nothing is loaded.
    WorkingTreeManager manager(fake, fake->url(), nullptr, &history);
    const fs::path root = fake->url();
    std::ofstream(root / "a.txt") << "mine\n";
    fs::create_directories(root / "folder" / "inner" / ".git");
    // The same id is answered before and after a discard, so a failed discard sees the file as
    // unchanged.
    fake->on(&Protocol::workingFileObjectIds).returns(std::vector<std::string>{"0123abcd"});

    // A snapshot that cannot be taken stops the discard before git runs; a
    // folder is refused in words the user can act on.
    try {
        waitForTask(manager.discardFile("folder"));
        ADD_FAILURE() << "a folder was discarded";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::cannotDiscardFolder);
    }
    // A path that climbs out of the repository root is refused with a different exception type
    // than a folder.
    EXPECT_THROW(waitForTask(manager.discardFile("../outside.txt")), std::invalid_argument);
    EXPECT_EQ(fake->callCount(&Protocol::discardFile), 0u);

    // Fails once only, so the identical call further down succeeds and shows that the entry comes
    // from git's success and not from the attempt.
    fake->on(&Protocol::discardStagedFile).throwsOnce(GitError::restoreFailed());
    EXPECT_THROW(waitForTask(manager.discardStagedFile("a.txt")), GitError);
    EXPECT_FALSE(history.canUndo());

    waitForTask(manager.discardStagedFile("a.txt"));
    ASSERT_TRUE(history.canUndo());
    EXPECT_EQ(history.undoActionName(), QString::fromUtf8("Discard Changes in “a.txt”"));
    // The file's bytes go to the object store and the index entry is read
    // first, for the undo; nothing of the file is read into memory.
    const std::vector<std::string> oneDiscard{"workingFileObjectIds([a.txt], true)", "stagedEntry(a.txt)",
                                              "discardStagedFile(a.txt)"};
    std::vector<std::string> expected = oneDiscard;
    // The failed one looked at what it left: unchanged, so nothing to undo.
    expected.push_back("workingFileObjectIds([a.txt], false)");
    expected.push_back("stagedEntry(a.txt)");
    expected.insert(expected.end(), oneDiscard.begin(), oneDiscard.end());
    // The entry notes what the discard left, to refuse an undo over later work.
    expected.push_back("workingFileObjectIds([a.txt], false)");
    // Nine calls in all: three for the failed discard, two to look at what it left, three for the
    // successful one and one closing read. The two refused discards add none.
    EXPECT_EQ(fake->callLog(), expected);
}

}  // namespace working_tree_manager_tests
