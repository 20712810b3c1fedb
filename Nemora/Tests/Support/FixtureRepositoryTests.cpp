/*
 * Builds repositories of three fixture kinds in temporary folders and checks what git prints about
 * them against exact text. Each test creates its fixture under a temporary directory of its own,
 * then either passes a table of queries to expectAnswers or calls git and gitIn directly, where it
 * compares two fixtures or checks exit codes. These runs use the fixture's home and configuration,
 * and the directory must outlive them.
 */
#include "Support/Fixtures/FixtureRepository.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nemora::fixtures;

namespace {

// The expected text is the whole standard output, final newline included.
struct GitAnswer {
    std::vector<std::string> query;
    std::string expected;
};

// A wrong answer is reported with its query and the loop goes on, but a git run that exits with a
// nonzero status throws and ends the test.
void expectAnswers(const FixtureRepository& fixture, const std::vector<GitAnswer>& answers) {
    for (const auto& answer : answers) {
        std::string query;
        for (const auto& argument : answer.query) query += argument + " ";
        EXPECT_EQ(fixture.git(answer.query), answer.expected) << query;
    }
}

// The folder need not exist, as create makes it; separate names let two fixtures, or a fixture and
// a scratch folder, share one directory.
std::filesystem::path folderIn(const QTemporaryDir& dir, const char* name) {
    return std::filesystem::path(dir.path().toStdString()) / name;
}

}  // namespace

TEST(FixtureRepositoryTest, StandardFixtureHasWhatItPromises) {
    QTemporaryDir dir;
    const auto fixture = FixtureRepository::create(FixtureKind::standard, folderIn(dir, "fixture"));

    // The space after bugfix/typo stands before an empty upstream, as that branch is never pushed.
    // The count 1 and 0 comes from "Say goodbye", committed after the push. The substr drops the
    // newline after the 40-digit hash, so the tab and ref can follow.
    expectAnswers(fixture, {
        {{"config", "user.email"}, "fixture@example.com\n"},
        {{"config", "remote.origin.url"}, "https://github.com/owner/repo\n"},
        // The GitHub address reaches the bare origin.
        {{"ls-remote", "--heads", "origin", "release/1.x"},
         fixture.git({"rev-parse", "--verify", "v1.0^{commit}"}).substr(0, 40) + "\trefs/heads/release/1.x\n"},
        {{"for-each-ref", "--format=%(refname:short) %(upstream:short)", "refs/heads"},
         "bugfix/typo \nfeature/login origin/feature/login\nmain origin/main\n"},
        {{"for-each-ref", "--format=%(refname:short) %(objecttype)", "refs/tags"}, "v0.9 commit\nv1.0 tag\n"},
        {{"for-each-ref", "--format=%(refname:short)", "refs/remotes"},
         "origin/feature/login\norigin/main\norigin/release/1.x\n"},
        {{"rev-list", "--merges", "--count", "main"}, "1\n"},
        {{"rev-list", "--left-right", "--count", "main...origin/main"}, "1\t0\n"},
        {{"stash", "list", "--format=%gs"}, "On main: Try a shorter introduction\n"},
        {{"status", "--porcelain=v1", "--untracked-files=all"},
         " M docs/guide.md\n D notes.txt\nMM src/app.c\nA  src/util.c\n?? TODO.txt\n?? scratch/ideas.md\n"},
    });
}

TEST(FixtureRepositoryTest, MergeConflictFixtureStopsInAMergeWithSeveralConflicts) {
    QTemporaryDir dir;
    const auto fixture = FixtureRepository::create(FixtureKind::mergeConflict, folderIn(dir, "fixture"));

    // UU marks files changed on both sides and AA one added on both, while docs/guide.md merged
    // cleanly and is already staged. Both sides of the MERGE_HEAD answer keep their newline.
    expectAnswers(fixture, {
        {{"status", "--porcelain=v1", "--untracked-files=all"},
         "UU README.md\nAA config.ini\nM  docs/guide.md\nUU src/app.c\n?? TODO.txt\n"},
        {{"rev-parse", "--abbrev-ref", "HEAD"}, "main\n"},
        {{"rev-parse", "MERGE_HEAD"}, fixture.git({"rev-parse", "feature/greeting"})},
        {{"stash", "list", "--format=%gs"}, "On main: Try a shorter introduction\n"},
        {{"config", "remote.origin.url"}, "https://github.com/owner/repo\n"},
    });
}

TEST(FixtureRepositoryTest, BuildsAreDeterministicAndNeedAnEmptyFolder) {
    QTemporaryDir dir;
    const auto first = FixtureRepository::create(FixtureKind::standard, folderIn(dir, "first"));
    const auto second = FixtureRepository::create(FixtureKind::standard, folderIn(dir, "second"));
    // For the annotated v1.0 this gives the hash of the tag object, so the tagger's date must
    // repeat too, as must the dates in the stash.
    const std::vector<std::string> refs{"rev-parse", "main", "feature/login", "v1.0", "stash@{0}"};
    EXPECT_EQ(first.git(refs), second.git(refs));

    EXPECT_THROW(FixtureRepository::create(FixtureKind::standard, folderIn(dir, "first")), std::runtime_error);
}

TEST(FixtureRepositoryTest, LargeHistoryHasFiftyThousandCommitsBehindTheOrigin) {
    QTemporaryDir dir;
    const auto fixture = FixtureRepository::create(FixtureKind::largeHistory, folderIn(dir, "fixture"));

    // One merge falls in every 50 commits: 45 to 48 are topic work and 49 merges them, so 50,000
    // commits hold 1,000 merges. A tag every 10,000 gives five.
    expectAnswers(fixture, {
        {{"rev-list", "--count", "main"}, std::to_string(FixtureRepository::largeHistoryCommitCount) + "\n"},
        {{"rev-list", "--count", "--merges", "main"}, "1000\n"},
        {{"for-each-ref", "--format=%(refname:short) %(upstream:short)", "refs/heads"}, "main origin/main\n"},
        {{"tag", "--list"}, "v1.0\nv2.0\nv3.0\nv4.0\nv5.0\n"},
        {{"config", "remote.origin.url"}, "https://github.com/owner/repo\n"},
        {{"status", "--porcelain=v1"}, ""},
    });
}

TEST(FixtureRepositoryTest, GitInAScratchFolderRunsUnderTheFixtureAndChecksTheExitStatus) {
    QTemporaryDir dir;
    const auto fixture = FixtureRepository::create(FixtureKind::standard, folderIn(dir, "fixture"));
    const std::filesystem::path scratch = folderIn(dir, "scratch");
    std::filesystem::create_directories(scratch);

    fixture.gitIn(scratch, {"init", "-q"});
    fixture.gitIn(scratch, {"commit", "-q", "--allow-empty", "-m", "Empty"});
    // The fixture's identity and branch, whatever the user's own configuration says.
    EXPECT_EQ(fixture.gitIn(scratch, {"log", "-1", "--format=%an <%ae> %D"}),
              "Nemora Fixture <fixture@example.com> HEAD -> main\n");

    // Caught by hand because the message matters: it must carry git's error output, whose English
    // wording relies on the fixture's LC_ALL=C.
    try {
        fixture.gitIn(scratch, {"rev-parse", "--verify", "missing"});
        ADD_FAILURE() << "a failed run returned";
    } catch (const std::runtime_error& failure) {
        EXPECT_NE(std::string(failure.what()).find("fatal: Needed a single revision"), std::string::npos)
            << failure.what();
    }
    // A run whose failure is the point returns when it fails as expected, and throws when it does not.
    EXPECT_EQ(fixture.gitIn(scratch, {"rev-parse", "--verify", "--quiet", "missing"}, 1), "");
    // HEAD resolves, so git exits with 0 where 1 was expected.
    EXPECT_THROW(fixture.gitIn(scratch, {"rev-parse", "--verify", "--quiet", "HEAD"}, 1), std::runtime_error);
}
