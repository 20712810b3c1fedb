/*
 * Drives a ConflictManager over a scripted FakeGitRepository and checks what it caches, signals,
 * writes and asks of git. A test first sets answers with on(...), then runs the manager's
 * coroutines through waitForTask, and last compares the manager's getters, the signal counts and
 * the calls the fake recorded. Failures are scripted as well, because much of what is checked is
 * what must stay untouched when git refuses. The resolution tests also give the fake a temporary
 * folder, so that real bytes can be read back.
 */
#include "Core/Managers/ConflictManager.h"

#include <kelvane/GitCommand/GitError.h>
#include "Support/FakeGitRepository.h"
#include "Support/TaskWait.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace conflict_manager_tests {

using namespace nemora;
using kelvane::ConflictOperation;
using kelvane::GitError;
using nemora::testing::FakeGitRepository;
using nemora::testing::waitForTask;
using Protocol = kelvane::GitRepositoryProtocol;
namespace fs = std::filesystem;

namespace {

// Counts signals from its construction on, so it has to be built after the manager and before the
// first refresh whose signals a test wants to see.
struct Spies {
    explicit Spies(ConflictManager& manager)
        : canContinue(&manager, &ConflictManagerProtocol::canContinueOperationChanged),
          operation(&manager, &ConflictManagerProtocol::currentOperationChanged),
          headName(&manager, &ConflictManagerProtocol::rebaseHeadNameChanged),
          onto(&manager, &ConflictManagerProtocol::rebaseOntoChanged),
          theirs(&manager, &ConflictManagerProtocol::theirsBranchNameChanged) {}

    // The order here is the one the expected vectors are written in: can-continue, operation, head
    // name, onto, theirs. Reordering it silently changes the meaning of those vectors.
    std::vector<qsizetype> counts() const {
        return {canContinue.count(), operation.count(), headName.count(), onto.count(), theirs.count()};
    }

    QSignalSpy canContinue, operation, headName, onto, theirs;
};

// Binary mode keeps bytes and line ends as they are. A missing file reads as an empty string, so a
// test that expects removal has to check existence itself.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

}  // namespace

TEST(ConflictManagerTest, ARefreshPublishesOnlyWhatChanged) {
    auto fake = std::make_shared<FakeGitRepository>();
    ConflictManager manager(fake);
    fake->on(&Protocol::conflictOperation).returns(ConflictOperation::rebase);
    fake->on(&Protocol::rebaseHeadName).returns("feature");
    fake->on(&Protocol::rebaseOnto).returns("abc123");
    fake->on(&Protocol::theirsBranchName).returns("feature");
    Spies spies(manager);
    waitForTask(manager.refreshConflictState());
    // Four values went from none to something, one signal for each. The leading 0 is can-continue,
    // which a refresh did not touch.
    EXPECT_EQ(spies.counts(), (std::vector<qsizetype>{0, 1, 1, 1, 1}));
    EXPECT_EQ(manager.rebaseOnto(), "abc123");

    waitForTask(manager.refreshConflictState());
    EXPECT_EQ(spies.counts(), (std::vector<qsizetype>{0, 1, 1, 1, 1}));

    // A merge reads no rebase names, whatever the files say.
    fake->on(&Protocol::conflictOperation).returns(ConflictOperation::merge);
    waitForTask(manager.refreshConflictState());
    // The operation changes from rebase to merge, and head name and onto drop to none although the
    // fake would still answer them, so these three reach 2. The theirs name is "feature" before
    // and after and stays at 1.
    EXPECT_EQ(spies.counts(), (std::vector<qsizetype>{0, 2, 2, 2, 1}));
    EXPECT_EQ(manager.rebaseHeadName(), std::nullopt);
    EXPECT_EQ(manager.theirsBranchName(), "feature");

    // The second call sets the value it already has, so the count ends at 1 and not 2.
    manager.setCanContinue(true);
    manager.setCanContinue(true);
    EXPECT_EQ(spies.canContinue.count(), 1);
}

TEST(ConflictManagerTest, ContinueAbortAndSkipClearTheOperationOnlyAfterGitSucceeded) {
    // A case pairs the scripted one-time failure of an engine call with the manager step that
    // makes that call, so the same step can be run once failing and once succeeding.
    struct Case {
        std::string label;
        std::function<void(FakeGitRepository&)> failNext;
        std::function<QCoro::Task<void>(ConflictManager&)> step;
    };
    // The lambdas below capture this by reference, so it must be declared before the cases and
    // outlive them. One error serves all three steps, as the test asks only that a GitError comes
    // through.
    const auto error = GitError::rebaseContinueFailed();
    const std::vector<Case> cases = {
        {"continue", [&](FakeGitRepository& f) { f.on(&Protocol::continueOperation).throwsOnce(error); },
         [](ConflictManager& m) { return m.continueOperation(); }},
        {"abort", [&](FakeGitRepository& f) { f.on(&Protocol::abortOperation).throwsOnce(error); },
         [](ConflictManager& m) { return m.abortOperation(); }},
        {"skip", [&](FakeGitRepository& f) { f.on(&Protocol::skipOperation).throwsOnce(error); },
         [](ConflictManager& m) { return m.skipOperation(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto fake = std::make_shared<FakeGitRepository>();
        ConflictManager manager(fake);
        fake->on(&Protocol::conflictOperation).returns(ConflictOperation::rebase);
        fake->on(&Protocol::rebaseHeadName).returns("feature");
        fake->on(&Protocol::theirsBranchName).returns("feature");
        waitForTask(manager.refreshConflictState());
        // Set to true by hand, since otherwise the check that success clears it would pass without
        // anything having been cleared.
        manager.setCanContinue(true);

        c.failNext(*fake);
        EXPECT_THROW(waitForTask(c.step(manager)), GitError);
        EXPECT_EQ(manager.currentOperation(), ConflictOperation::rebase);
        EXPECT_TRUE(manager.canContinueOperation());

        // The scripted failure is used up, so the same step now succeeds. Clearing before git had
        // answered would have shown up in the checks above, after the failing run.
        waitForTask(c.step(manager));
        EXPECT_EQ(manager.currentOperation(), std::nullopt);
        EXPECT_FALSE(manager.canContinueOperation());
        // Left for the next working-tree load to re-read.
        EXPECT_EQ(manager.rebaseHeadName(), "feature");
        EXPECT_EQ(manager.theirsBranchName(), "feature");
    }
}

TEST(ConflictManagerTest, ForceAbortResetsOnlyAMerge) {
    // None of these managers is refreshed first; the cases differ only in what the engine answers
    // for the operation, and none of the four answers may lead to a reset.
    for (std::optional<ConflictOperation> operation :
         {std::optional<ConflictOperation>(), std::optional(ConflictOperation::cherryPick),
          std::optional(ConflictOperation::revert), std::optional(ConflictOperation::rebase)}) {
        auto fake = std::make_shared<FakeGitRepository>();
        ConflictManager manager(fake);
        fake->on(&Protocol::conflictOperation).returns(operation);
        waitForTask(manager.forceAbortMerge());
        EXPECT_EQ(fake->callCount(&Protocol::reset), 0u);
    }

    auto fake = std::make_shared<FakeGitRepository>();
    ConflictManager manager(fake);
    fake->on(&Protocol::conflictOperation).returns(ConflictOperation::merge);
    fake->on(&Protocol::theirsBranchName).returns("feature");
    waitForTask(manager.refreshConflictState());
    // The first reset fails and the second goes through. After the failure the theirs name must
    // still be there, since the merge is still in progress.
    fake->on(&Protocol::reset).throwsOnce(GitError::resetFailed("ORIG_HEAD"));
    EXPECT_THROW(waitForTask(manager.forceAbortMerge()), GitError);
    EXPECT_EQ(manager.theirsBranchName(), "feature");
    waitForTask(manager.forceAbortMerge());
    EXPECT_EQ(manager.currentOperation(), std::nullopt);
    EXPECT_EQ(manager.theirsBranchName(), std::nullopt);
    EXPECT_EQ(fake->calls(&Protocol::reset).back().text(), "reset(ORIG_HEAD, hard)");
}

TEST(ConflictManagerTest, MissingStagesAreNoneAndDecideTheKind) {
    struct Case {
        std::string label;
        bool base, ours, theirs;
        ConflictKind kind;
    };
    for (const Case& c : {Case{"both sides", true, true, true, ConflictKind::content},
                          Case{"deleted by us", true, false, true, ConflictKind::deletedByUs},
                          Case{"deleted by them", true, true, false, ConflictKind::deletedByThem},
                          Case{"only the base", true, false, false, ConflictKind::bothDeleted},
                          Case{"added by us, no base", false, true, false, ConflictKind::deletedByThem}}) {
        SCOPED_TRACE(c.label);
        auto fake = std::make_shared<FakeGitRepository>();
        ConflictManager manager(fake);
        // Keyed by git's index stages: 1 is the base, 2 ours, 3 theirs. A read of some other ref
        // makes at() throw, which fails the test.
        const std::map<std::string, bool> present{{":1", c.base}, {":2", c.ours}, {":3", c.theirs}};
        fake->on(&Protocol::getFileContent).answers([present](const std::string& path, const std::string& ref) {
            if (!present.at(ref)) {
                // Both ways git reports a missing stage.
                if (ref == ":2") throw GitError::getFileContentFailed(path, ref);
                throw GitError::fileNotFound(path, ref);
            }
            // The answer names its stage and path, so versions that were swapped show up: theirs
            // must be exactly ":3 of f".
            return ref + " of " + path;
        });
        const ConflictVersions versions = waitForTask(manager.getConflictVersions("f"));
        EXPECT_EQ(versions.base.has_value(), c.base);
        EXPECT_EQ(versions.ours.has_value(), c.ours);
        EXPECT_EQ(versions.theirs.has_value(), c.theirs);
        if (c.theirs) {
            EXPECT_EQ(versions.theirs, ":3 of f");
        }
        // The kind follows from ours and theirs. With ours alone present and no base, the result
        // is still deletedByThem; with both sides gone it is bothDeleted.
        EXPECT_EQ(waitForTask(manager.conflictKind("f")), c.kind);
    }

    // Any other failure is an error, not a missing stage.
    auto fake = std::make_shared<FakeGitRepository>();
    ConflictManager manager(fake);
    fake->on(&Protocol::getFileContent).throws(GitError::gitNotFound());
    EXPECT_THROW(waitForTask(manager.getConflictVersions("f")), GitError);
}

TEST(ConflictManagerTest, DeleteConflictResolutionWritesTheChosenBytesOrRemovesTheFile) {
    // The lengths are given because a plain literal would end at the zero byte: "theirs" plus two
    // bytes is 8. The 0xff and 0xfe bytes are not valid UTF-8, so a round trip through text would
    // alter them.
    const std::string base("base\xff\n", 6);
    const std::string theirs("theirs\x00\xfe", 8);
    struct Case {
        std::string label;
        std::optional<std::string> base, ours, theirs;
        DeleteConflictChoice choice;
        std::optional<std::string> file;  // afterwards; none: removed
    };
    const std::vector<Case> cases = {
        {"keep the file, ours missing: theirs", base, std::nullopt, theirs, DeleteConflictChoice::keepModified, theirs},
        {"keep the base", base, std::nullopt, theirs, DeleteConflictChoice::keepBase, base},
        {"keep the base without one removes", std::nullopt, "ours", std::nullopt, DeleteConflictChoice::keepBase, std::nullopt},
        {"delete removes", base, "ours", std::nullopt, DeleteConflictChoice::deleteFile, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir folder;
        auto fake = std::make_shared<FakeGitRepository>(folder.path().toStdString());
        ConflictManager manager(fake);
        // The stream is a temporary and closes at the end of this statement, so the old content is
        // on disk before the resolution replaces or removes it.
        std::ofstream(fake->url() / "f.bin") << "what git left\n";
        const auto stages = [c](const std::string&, std::int64_t stage) {
            return stage == 1 ? c.base : stage == 2 ? c.ours : c.theirs;
        };
        // Both index readers get the same answers, so the expected bytes do not depend on which of
        // the two a choice goes through.
        fake->on(&Protocol::readIndexStage).answers(stages);
        fake->on(&Protocol::readIndexStageForWorkingTree).answers(stages);
        waitForTask(manager.resolveDeleteConflict("f.bin", c.choice));
        if (c.file) {
            EXPECT_EQ(readFile(fake->url() / "f.bin"), *c.file);
        } else {
            EXPECT_FALSE(fs::exists(fake->url() / "f.bin"));
        }
        // One stage call is expected after a removal just as after a write, as the deletion has to
        // reach the index too.
        EXPECT_EQ(fake->callCount(&Protocol::stageFile), 1u);
        EXPECT_EQ(fake->callCount(&Protocol::conflictOperation), 1u);  // the refresh
    }
}

TEST(ConflictManagerTest, AResolutionThatCannotBeMadeWritesAndStagesNothing) {
    QTemporaryDir folder;
    auto fake = std::make_shared<FakeGitRepository>(folder.path().toStdString());
    ConflictManager manager(fake);
    std::ofstream(fake->url() / "f.bin") << "left\n";

    // Keeping the file when neither side has it.
    try {
        waitForTask(manager.resolveDeleteConflict("f.bin", DeleteConflictChoice::keepModified));
        ADD_FAILURE() << "nothing to keep";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::fileNotFound);
        // The message has to mention the index, the place where the sides were looked for.
        EXPECT_NE(std::string(error.what()).find("index"), std::string::npos);
    }
    // A stage that cannot be read.
    fake->on(&Protocol::readIndexStage).throwsOnce(GitError::getFileContentFailed("f.bin", ":1"));
    // A failed read must not pass for a missing base. Keeping a base that is missing removes the
    // file, as the previous test shows, so confusing the two would lose the file.
    EXPECT_THROW(waitForTask(manager.resolveDeleteConflict("f.bin", DeleteConflictChoice::keepBase)), GitError);
    // A path outside the working tree.
    EXPECT_THROW(waitForTask(manager.saveResolution("../escape.txt", "x", std::nullopt)), std::invalid_argument);
    // Joining a folder with an absolute path gives the absolute path alone, so this form has to be
    // refused as well as the one with "..".
    EXPECT_THROW(waitForTask(manager.saveResolution("/tmp/escape.txt", "x", std::nullopt)), std::invalid_argument);
    EXPECT_FALSE(fs::exists(fs::path(folder.path().toStdString()).parent_path() / "escape.txt"));
    // Nothing written where nothing can be written: a folder sits in the way.
    fs::create_directories(fake->url() / "dir" / "sub");
    EXPECT_THROW(waitForTask(manager.saveResolution("dir", "x", std::nullopt)), fs::filesystem_error);

    // Checked once at the end for all the failures above: the file keeps its first content and not
    // one stage call was made.
    EXPECT_EQ(readFile(fake->url() / "f.bin"), "left\n");
    EXPECT_EQ(fake->callCount(&Protocol::stageFile), 0u);
}

}  // namespace conflict_manager_tests
