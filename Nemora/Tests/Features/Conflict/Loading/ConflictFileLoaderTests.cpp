// The conflict file loader over the scripted engine: what only a script can
// arrange (a read held in git, unreadable HEAD, failing context reads, exact
// sizes).
#include "Features/Conflict/Loading/ConflictFileLoader.h"

#include "Core/Managers/ConflictManager.h"
#include "Support/FakeGitRepository.h"
#include "Support/RecordingAnalyticsReporter.h"
#include "Support/TaskWait.h"

#include <kelvane/GitCommand/GitError.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace conflict_file_loader_tests {

using namespace nemora;
using kelvane::ConflictOperation;
using kelvane::GitError;
using nemora::testing::FakeGitRepository;
using nemora::testing::processEventsUntil;
using nemora::testing::RecordingAnalyticsReporter;
using nemora::testing::waitForTask;
using Protocol = kelvane::GitRepositoryProtocol;

namespace {

// Runs the loader against a fake repository whose methods give scripted answers, with a real
// conflict manager on top of the same fake. A test sets the three stages and the working file,
// scripts any further answers, refreshes the manager if an operation is involved, and then loads.
// Outcomes are read from the session, from the recorded events or from the fake's call counts. The
// marker check at the end needs none of this and is called directly on text.
kelvane::Commit commitNamed(std::string id, std::string title) {
    kelvane::Commit commit;
    commit.id = std::move(id);
    commit.title = std::move(title);
    return commit;
}

// One complete block with the usual seven-character markers. Each copy put into a working file
// counts as one hunk.
const std::string block = "<<<<<<< ours\nours\n=======\ntheirs\n>>>>>>> theirs\n";

// The order of the members matters, because they are initialised from top to bottom: the fake
// needs the folder's path and the manager needs the fake.
struct Scripted {
    QTemporaryDir folder;
    std::shared_ptr<FakeGitRepository> fake = std::make_shared<FakeGitRepository>(folder.path().toStdString());
    ConflictManager conflicts{fake};
    RecordingAnalyticsReporter analytics;

    // Stages 1 to 3 of "f" and its working file.
    void conflict(std::optional<std::string> base, std::optional<std::string> ours, std::optional<std::string> theirs,
                  const std::string& working) {
        // An empty optional means that the index has no such stage. Asking for a stage other than
        // 1 to 3 makes at() throw instead of passing unnoticed.
        const std::map<std::int64_t, std::optional<std::string>> stages{{1, base}, {2, ours}, {3, theirs}};
        fake->on(&Protocol::readIndexStage).answers([stages](const std::string&, std::int64_t stage) {
            return stages.at(stage);
        });
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before a load reads it. Binary mode keeps line endings as given.
        std::ofstream(folder.filePath("f").toStdString(), std::ios::binary) << working;
    }
    void conflict() { conflict("a\nbase\n", "a\nours\n", "a\ntheirs\n", "a\n" + block); }

    // Each call makes a new loader, but all of them work on the same fake, manager and event
    // recorder.
    ConflictFileLoader loader() { return ConflictFileLoader(fake, conflicts, analytics); }
    ConflictLoadResult load() {
        return waitForTask(loader().load(kelvane::WorkingTreeFile("f", std::nullopt, std::nullopt)));
    }
};

}  // namespace

// The missing third stage settles the outcome without HEAD, yet the load has to stay pending until
// the HEAD read returns. No read may still be running after the load has reported its result.
TEST(ConflictFileLoaderTest, TheHeadReadsAreAwaitedAlsoWhenALoadEndsEarly) {
    Scripted s;
    s.conflict("base\n", "ours\n", std::nullopt, "ours\n");  // deleted by them
    auto head = s.fake->hold(&Protocol::getHEAD);

    auto load = s.loader().load(kelvane::WorkingTreeFile("f", std::nullopt, std::nullopt));
    ASSERT_TRUE(head.waitUntilEntered());
    // Once all three stages are read, the load knows enough to refuse the file; only the held HEAD
    // read can still keep it waiting.
    ASSERT_TRUE(processEventsUntil([&] { return s.fake->callCount(&Protocol::readIndexStage) == 3; }));
    // Gives a load that would wrongly finish early the chance to do so before the check.
    nemora::testing::drainEvents();
    EXPECT_FALSE(load.isReady());

    head.release();
    EXPECT_EQ(waitForTask(std::move(load)).kind(), ConflictLoadResult::Case::notContentConflict);
    // The branch is read once as well, although the refused file makes no use of it.
    EXPECT_EQ(s.fake->callCount(&Protocol::getHEADBranch), 1);
}

// An unreadable HEAD makes only ours unknown, and an unreadable branch costs only the name. For
// theirs, no operation at all means a stash, while an operation without an incoming commit means
// unknown. Hashes appear shortened to seven characters: "fedcba9876" becomes "fedcba9".
TEST(ConflictFileLoaderTest, OriginsFollowHeadAndTheIncomingCommit) {
    struct Case {
        std::string label;
        std::function<void(FakeGitRepository&)> script;
        ConflictSideOrigin ours, theirs;
    };
    const std::vector<Case> cases = {
        {"HEAD unreadable",
         [](FakeGitRepository& fake) {
             fake.on(&Protocol::getHEAD).throws(GitError::gitNotFound());
             fake.on(&Protocol::conflictOperation).returns(ConflictOperation::merge);
             fake.on(&Protocol::theirsCommitHash).returns("fedcba9876");
             fake.on(&Protocol::theirsBranchName).returns("feature");
         },
         ConflictSideOrigin::unknown(), ConflictSideOrigin::commit("fedcba9", "feature")},
        {"detached HEAD, branch unreadable",
         [](FakeGitRepository& fake) {
             fake.on(&Protocol::getHEAD).returns("abcdef0123");
             fake.on(&Protocol::getHEADBranch).throws(GitError::gitNotFound());
             fake.on(&Protocol::conflictOperation).returns(ConflictOperation::rebase);
             fake.on(&Protocol::theirsCommitHash).returns("fedcba9876");
         },
         ConflictSideOrigin::commit("abcdef0", std::nullopt), ConflictSideOrigin::commit("fedcba9", std::nullopt)},
        {"a stash applied",
         [](FakeGitRepository& fake) {
             fake.on(&Protocol::getHEAD).returns("abcdef0123");
             fake.on(&Protocol::getHEADBranch).returns("main");
         },
         ConflictSideOrigin::commit("abcdef0", "main"), ConflictSideOrigin::stash()},
        {"a merge without its head file",
         [](FakeGitRepository& fake) {
             fake.on(&Protocol::getHEAD).returns("abcdef0123");
             fake.on(&Protocol::getHEADBranch).returns("main");
             fake.on(&Protocol::conflictOperation).returns(ConflictOperation::merge);
         },
         ConflictSideOrigin::commit("abcdef0", "main"), ConflictSideOrigin::unknown()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scripted s;
        s.conflict();
        c.script(*s.fake);
        // The answers are scripted first, so the manager picks up the case's operation and
        // incoming commit before the load asks for them.
        waitForTask(s.conflicts.refreshConflictState());
        const ConflictLoadResult result = s.load();
        ASSERT_EQ(result.kind(), ConflictLoadResult::Case::loaded);
        EXPECT_EQ(result.session()->origins.ours, c.ours);
        EXPECT_EQ(result.session()->origins.theirs, c.theirs);
    }
}

// Every case must still load. The flags say which context survives: a failed diff removes the
// incoming change alone, a missing merge base removes both histories, and a failed history removes
// just its own side.
TEST(ConflictFileLoaderTest, FailedContextReadsOnlyLeaveTheirContextOut) {
    struct Case {
        std::string label;
        std::function<void(FakeGitRepository&)> script;
        bool incoming;
        bool oursHistory, theirsHistory;
    };
    // An empty hunk is enough, since the test checks whether a description exists and not what it
    // says.
    const kelvane::DiffHunk hunk{};
    const std::vector<Case> cases = {
        {"everything readable", [](FakeGitRepository&) {}, true, true, true},
        {"the incoming commit unreadable: its diff without a title",
         [](FakeGitRepository& fake) { fake.on(&Protocol::getCommit).throws(GitError::gitNotFound()); }, true, true,
         true},
        {"its diff unreadable", [](FakeGitRepository& fake) { fake.on(&Protocol::getFileDiff).throws(GitError::gitNotFound()); },
         false, true, true},
        {"no merge base", [](FakeGitRepository& fake) { fake.on(&Protocol::mergeBase).returns(std::nullopt); }, true,
         false, false},
        {"merge base unreadable",
         [](FakeGitRepository& fake) { fake.on(&Protocol::mergeBase).throws(GitError::gitNotFound()); }, true, false,
         false},
        {"ours history unreadable",
         [](FakeGitRepository& fake) {
             fake.on(&Protocol::fileHistory).answers([](const std::string&, const std::string& range, std::int64_t) {
                 // The range from the merge base to HEAD belongs to ours. Failing only this one
                 // leaves the history of theirs readable, which shows that the two reads do not
                 // bring each other down.
                 if (range == "base0..HEAD") throw GitError::gitNotFound();
                 return std::vector<kelvane::Commit>{commitNamed("c1", "their commit")};
             });
         },
         true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scripted s;
        s.conflict();
        // A cherry-pick is used because it is an operation that has an incoming change to
        // describe.
        s.fake->on(&Protocol::conflictOperation).returns(ConflictOperation::cherryPick);
        s.fake->on(&Protocol::theirsCommitHash).returns("picked0000");
        s.fake->on(&Protocol::getCommit).returns(commitNamed("picked0000", "picked title"));
        s.fake->on(&Protocol::getFileDiff).returns(std::vector<kelvane::DiffHunk>{hunk});
        s.fake->on(&Protocol::mergeBase).returns("base0");
        s.fake->on(&Protocol::fileHistory).returns(std::vector<kelvane::Commit>{commitNamed("c1", "a commit")});
        // The case's script runs after the defaults, so that its answers replace them; placed
        // earlier, it would be overwritten.
        c.script(*s.fake);
        waitForTask(s.conflicts.refreshConflictState());

        const ConflictLoadResult result = s.load();
        ASSERT_EQ(result.kind(), ConflictLoadResult::Case::loaded);
        const LoadedConflictSession& session = *result.session();
        EXPECT_EQ(session.incomingChangeDescription.has_value(), c.incoming);
        EXPECT_EQ(session.sideHistories.ours.has_value(), c.oursHistory);
        EXPECT_EQ(session.sideHistories.theirs.has_value(), c.theirsHistory);
    }
}

TEST(ConflictFileLoaderTest, WithoutABaseNeitherSideChangeIsDescribed) {
    Scripted s;
    s.conflict(std::nullopt, "a\nours\n", "a\ntheirs\n", "a\n" + block);  // added on both sides
    const ConflictLoadResult result = s.load();
    ASSERT_EQ(result.kind(), ConflictLoadResult::Case::loaded);
    EXPECT_EQ(result.session()->sideChangeDescriptions, (SidePair<std::optional<std::string>>()));

    // The same load with a base does describe the change, so the empty result above comes from the
    // missing stage 1 and not from the setup.
    Scripted based;
    based.conflict();
    EXPECT_TRUE(based.load().session()->sideChangeDescriptions.ours.has_value());
}

// Either limit is enough by itself: 10 hunks, or 100,000 characters in ours and theirs together.
// With the 2 characters of theirs, 99,997 in ours gives 99,999 and stays below, while 99,998
// reaches the limit exactly and counts as large.
TEST(ConflictFileLoaderTest, LargeFilesAreToldByHunksOrByTheCharactersOfBothSides) {
    struct Case {
        std::string label;
        int hunks;
        std::string ours;       // theirs is "t\n"
        bool isLargeFile;
    };
    // Two characters of theirs, so ours makes up the rest of the count.
    const auto oursOf = [](std::size_t characters) { return std::string(characters - 1, 'o') + "\n"; };
    std::string accented, crlf;
    // Both texts exceed 100,000 bytes but stay near 50,000 characters. Counting bytes, or the two
    // halves of a line break separately, would wrongly mark them as large.
    for (int i = 0; i < 50000; ++i) {
        accented += "\xc3\xa9";  // 100,000 bytes, 50,000 characters
        crlf += "\r\n";
    }
    const std::vector<Case> cases = {
        {"9 hunks, 99,999 characters", 9, oursOf(99997), false},
        {"10 hunks", 10, oursOf(10), true},
        {"100,000 characters", 9, oursOf(99998), true},
        {"letters of two bytes count once", 9, accented + "\n", false},
        {"a line break of two bytes counts once", 9, crlf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scripted s;
        std::string working;
        // The numbered line before each block keeps neighbouring blocks apart, so the number of
        // hunks is exactly c.hunks.
        for (int i = 0; i < c.hunks; ++i) working += "line " + std::to_string(i) + "\n" + block;
        s.conflict("base\n", c.ours, "t\n", working);
        const ConflictLoadResult result = s.load();
        ASSERT_EQ(result.kind(), ConflictLoadResult::Case::loaded);
        const auto opened = s.analytics.last("conflict_view_opened");
        ASSERT_TRUE(opened);
        // No operation is scripted, so the event names it "unknown".
        EXPECT_EQ(opened->properties.primitiveValues(),
                  (QVariantMap{{"operation", "unknown"}, {"hunk_count", c.hunks}, {"is_large_file", c.isLargeFile}}));
    }
}

// Text qualifies when a line opens with at least eight "<" and a later line closes with at least
// as many ">". Opening with 8 and closing with 10 passes, while opening with 10 and closing with 8
// does not. The separator is not required, as the second case shows, and seven-character markers
// are the ordinary kind.
TEST(ConflictFileLoaderTest, LongerMarkersAreToldFromOrdinaryLines) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"a\n<<<<<<<<<< ours\nx\n==========\ny\n>>>>>>>>>> theirs\n", true},
        {"<<<<<<<<\n>>>>>>>>\n", true},
        {"<<<<<<<< a\n>>>>>>>>>> longer closing\n", true},
        {"<<<<<<< seven\n=======\n>>>>>>> seven\n", false},
        {"<<<<<<<<<< opening only\ntext\n", false},
        {">>>>>>>>>> closing first\n<<<<<<<<<< then opening\n", false},
        {"<<<<<<<<<< ten\n>>>>>>>> eight\n", false},
        {"text << shift\n>> 8\n", false},
        {"", false},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ConflictFileLoader::holdsLongerMarkers(text), expected);
    }
}

}  // namespace conflict_file_loader_tests
