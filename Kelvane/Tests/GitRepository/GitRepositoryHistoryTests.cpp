/*
 * Checks GitRepository's read-only history queries: merge base, file history and range diff. Most
 * tests build real commits through GitFixture, then open a GitRepository on that directory and
 * compare its answers with known hashes or with git's own output. One test swaps git for a
 * ScriptedGitRunner, so that malformed output can be fed to the parser. Failures are caught with
 * caughtGitError, which lets a test check the error's kind and value.
 */
#include <kelvane/GitRepository/GitRepository.h>

#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"
#include "Support/ScriptedGitRunner.h"
#include "Support/SequencerTestSupport.h"

#include <gtest/gtest.h>

namespace git_repository_history_tests {

using namespace kelvane;
using namespace kelvane::testing;

namespace {

// Asks git directly, so the expected hash does not depend on the code under test. The trailing
// newline is stripped because commit ids are compared without one.
std::string revParse(const GitFixture& fixture, const std::string& revision) {
    std::string hash = fixture.gitOK({"rev-parse", revision});
    while (!hash.empty() && hash.back() == '\n') hash.pop_back();
    return hash;
}

}  // namespace

TEST(GitRepositoryHistoryTest, MergeBaseIsNoneForUnrelatedHistoriesAndAnErrorForUnknownRevisions) {
    GitFixture fixture;
    const std::string base = fixture.commitFile("f", "base\n", "base");
    fixture.gitOK({"checkout", "-q", "-b", "feature"});
    fixture.commitFile("g", "g\n", "g");
    fixture.gitOK({"checkout", "-q", "main"});
    fixture.commitFile("h", "h\n", "h");
    // An orphan branch has no parent but keeps the index, so the next commit has content to record
    // and shares no ancestor with main.
    fixture.gitOK({"checkout", "-q", "--orphan", "island"});
    fixture.gitOK({"commit", "-q", "-m", "island"});
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());

    EXPECT_EQ(repo.mergeBase("main", "feature"), base);
    // No common ancestor is a valid answer and gives nullopt; the unknown revision below must
    // throw instead, so callers can tell the two apart.
    EXPECT_EQ(repo.mergeBase("main", "island"), std::nullopt);

    const auto error = caughtGitError([&] { repo.mergeBase("main", "no-such-revision"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), GitError::Case::historyFailed);
    EXPECT_NE(error->value().find("no-such-revision"), std::string::npos) << error->value();
}

TEST(GitRepositoryHistoryTest, FileHistoryKeepsWholeBodiesAndHonoursTheLimit) {
    GitFixture fixture;
    const std::string base = fixture.commitFile("other", "x\n", "base");
    // Each change to f is followed by a commit that leaves it alone. Only two of the last five
    // commits change f, so a limit applied before the path filter would return too few.
    for (int i = 1; i <= 8; ++i) {
        fixture.write("f", "version " + std::to_string(i) + "\n");
        fixture.gitOK({"add", "f"});
        // git joins the -m arguments with blank lines: the first is the title, the other two
        // become the body's paragraphs.
        fixture.gitOK({"commit", "-q", "-m", "change " + std::to_string(i), "-m",
                       "first paragraph\nsecond line", "-m", "last paragraph " + std::to_string(i)});
        fixture.commitFile("other", "y" + std::to_string(i) + "\n", "unrelated " + std::to_string(i));
    }
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());

    const auto commits = repo.fileHistory("f", base + "..HEAD", 5);
    ASSERT_EQ(commits.size(), 5u);
    for (std::size_t i = 0; i < commits.size(); ++i) {
        // Results run newest first: index 0 is change 8 and index 4 is change 4.
        const std::string number = std::to_string(8 - i);
        EXPECT_EQ(commits[i].title, "change " + number);
        EXPECT_EQ(commits[i].body, "first paragraph\nsecond line\n\nlast paragraph " + number);
        EXPECT_EQ(commits[i].parents.size(), 1u);
    }
    EXPECT_EQ(commits[0].id, revParse(fixture, "HEAD~1"));

    EXPECT_TRUE(repo.fileHistory("never-touched", "HEAD", 5).empty());
    const auto error = caughtGitError([&] { repo.fileHistory("f", "nope..HEAD", 5); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), GitError::Case::historyFailed);
    EXPECT_FALSE(error->value().empty());
}

// A record git could not have written is an error, never a shorter history.
TEST(GitRepositoryHistoryTest, FileHistoryFailsOnARecordItCannotRead) {
    auto runner = std::make_shared<ScriptedGitRunner>();
    const std::string id(40, 'a');
    // A record is the id and ten more fields, each closed by a NUL. Appending a const char* stops
    // at its terminator, so the loop adds the NUL separately.
    std::string good = id + '\0';
    for (const char* field : {"", "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee", "A", "a@x", "1", "C", "c@x", "2", "subject",
                              "body\n\nmore\n"}) {
        good += field;
        good += '\0';
    }
    runner->respond("fileHistory", CommandResult(good, "", 0));
    GitRepository repo("/nonexistent", std::make_shared<ObjectCache>(), runner, runner);
    const auto commits = repo.fileHistory("f", "HEAD", 3);
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].id, id);
    EXPECT_EQ(commits[0].body, "body\n\nmore");

    // The length is passed because the constructor would otherwise stop at the first NUL. This
    // gives three NUL-ended fields, counting the literal's own terminator, where a full record has
    // eleven.
    const std::string shortRecord("short\0record\0", 14);
    // The readable record comes first, so the whole call has to fail rather than return the one
    // commit it could parse.
    runner->respond("fileHistory", CommandResult(good + shortRecord, "", 0));
    const auto error = caughtGitError([&] { repo.fileHistory("f", "HEAD", 3); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), GitError::Case::logFailed);
}

TEST(GitRepositoryHistoryTest, RangeDiffAfterARebasePairsOldAndNewCommits) {
    GitFixture fixture;
    const std::string base = fixture.commitFile("f", "base\n", "base");
    fixture.gitOK({"checkout", "-q", "-b", "feature"});
    fixture.commitFile("g", "g\n", "add g");
    fixture.commitFile("h", "h\n", "add h");
    // Taken before the rebase, which gives the feature commits new hashes.
    const std::string oldTip = fixture.head();
    fixture.gitOK({"checkout", "-q", "main"});
    fixture.commitFile("f", "main moved\n", "main moved");
    // Naming feature makes git check it out before replaying it, so head() below is the rebased
    // tip.
    fixture.gitOK({"rebase", "-q", "main", "feature"});
    const std::string newTip = fixture.head();
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());

    // base..oldTip holds two commits and base..newTip three, so two pairs and one addition make
    // three entries.
    const auto entries = repo.rangeDiff(base, oldTip, newTip, std::nullopt, false);
    ASSERT_EQ(entries.size(), 3u);
    // The rebased commits are unchanged copies; main's commit is new on the new side.
    std::vector<std::string> subjects;
    for (const auto& entry : entries) {
        subjects.push_back(entry.subject);
        EXPECT_TRUE(entry.patch.empty()) << entry.subject;
    }
    EXPECT_EQ(subjects, (std::vector<std::string>{"main moved", "add g", "add h"}));
    EXPECT_EQ(entries[0].change, RangeDiffEntry::Change::added);
    EXPECT_EQ(entries[1].change, RangeDiffEntry::Change::unchanged);
    EXPECT_EQ(entries[2].change, RangeDiffEntry::Change::unchanged);

    const auto withPatches = repo.rangeDiff("main", oldTip, newTip, 0, true);
    EXPECT_FALSE(withPatches.empty());

    const auto error = caughtGitError([&] { repo.rangeDiff(base, "nope", newTip, std::nullopt, false); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), GitError::Case::historyFailed);
}

// The comparison is made from patches git writes without text conversion;
// where no conversion is set it reads as git's range-diff: the same pairs,
// marks and titles, and a changed pair's patches side by side.
TEST(GitRepositoryHistoryTest, RangeDiffAgreesWithGitsOwnWithoutConversion) {
    GitFixture fixture;
    std::string lines;
    for (int i = 1; i <= 30; ++i) lines += std::to_string(i) + "\n";
    const std::string base = fixture.commitFile("h", lines, "base");
    fixture.gitOK({"checkout", "-q", "-b", "topic"});
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = lines;
        // Searching with a newline on both sides matches a whole line only, so 3 could not hit 13.
        // Adding 1 skips the leading newline, which stays in the text.
        text.replace(text.find("\n" + from + "\n") + 1, from.size(), to);
        return text;
    };
    fixture.commitFile("h", replaced("10", "ten"), "edit ten");
    fixture.commitFile("g", "kept\n", "add g");
    fixture.commitFile("gone", "gone\n", "dropped later");
    const std::string oldTip = fixture.commitFile("big", std::string(200, 'x') + "\n", "add big");
    // The new run: ten edited differently, a reworded commit, one dropped,
    // an unrelated one added, and big replaced by something else entirely.
    fixture.gitOK({"checkout", "-q", "-b", "redone", base});
    fixture.commitFile("h", replaced("10", "TEN"), "edit ten");
    fixture.commitFile("g", "kept\n", "add g, reworded");
    fixture.commitFile("new", "new\n", "brand new");
    // Same title but different content: whether it pairs with the old commit can depend on the
    // creation factor, hence the several factors below.
    fixture.commitFile("big", std::string(200, 'y') + "\n", "add big");
    GitRepository repo(fixture.repo(), std::make_shared<ObjectCache>());

    for (const std::int64_t factor : {std::int64_t(60), std::int64_t(100), std::int64_t(0)}) {
        SCOPED_TRACE(factor);
        const auto entries = repo.rangeDiff(base, oldTip, "HEAD", factor, true);
        // git's printed range-diff is parsed into the same entry type, so the two lists can be
        // compared field by field.
        auto git = RangeDiffEntry::parse(fixture.gitOK(
            {"range-diff", "--no-color", "--creation-factor=" + std::to_string(factor), base, oldTip, "HEAD"}));
        // Sizes must match before the loop indexes both lists with i.
        ASSERT_EQ(entries.size(), git.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(git[i].subject);
            EXPECT_EQ(entries[i].change, git[i].change);
            EXPECT_EQ(entries[i].oldCommit, git[i].oldCommit);
            EXPECT_EQ(entries[i].newCommit, git[i].newCommit);
            EXPECT_EQ(entries[i].subject, git[i].subject);
            EXPECT_EQ(entries[i].patch, git[i].patch);
        }
    }
    // Without patches the pair is still marked modified; only the patch text is left out.
    const auto entries = repo.rangeDiff(base, oldTip, "HEAD", 100, false);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].change, RangeDiffEntry::Change::modified);
    EXPECT_TRUE(entries[0].patch.empty());
}

}  // namespace git_repository_history_tests
