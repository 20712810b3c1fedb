// Rebase ranges and summaries against real rebases in scratch repositories.
#include "Core/Git/RebaseSummary.h"

#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitFixture.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace rebase_summary_git_tests {

using namespace nemora;
using kelvane::testing::GitFixture;
using nemora::testing::waitForTask;

namespace {

// A repository with two branches to rebase. A test first commits to the base branch, then calls
// rangeBefore() and then summaryAfterRebase(), in that order, because each step relies on the
// branch the one before left checked out.
struct Scratch {
    GitFixture fixture;
    // Initialized from the fixture's path, so fixture has to stay declared above it; it is also
    // destroyed before the fixture.
    std::shared_ptr<kelvane::GitRepository> repo =
        std::make_shared<kelvane::GitRepository>(fixture.repo(), std::make_shared<kelvane::ObjectCache>());
    std::string base;

    // A base commit, then `topic` with two commits and the base branch with
    // one more, checked out on `topic`.
    Scratch() {
        fixture.commitFile("base.txt", "base\n", "base");
        // The name is asked from git rather than assumed, as the first branch's name depends on
        // configuration.
        base = trimmed(fixture.gitOK({"rev-parse", "--abbrev-ref", "HEAD"}));
        fixture.gitOK({"checkout", "-q", "-b", "topic"});
        fixture.commitFile("one.txt", "one\n", "one");
        fixture.commitFile("two.txt", "two\n", "two");
        // Ends on the base branch, so a test's next commit lands there and makes the two histories
        // diverge.
        fixture.gitOK({"checkout", "-q", base});
    }
    static std::string trimmed(std::string text) {
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    // Must run before the rebase, as the range records the old tip of topic. It also leaves topic
    // checked out, and the missing branch argument stands for that current branch.
    std::optional<RebaseRange> rangeBefore() {
        fixture.gitOK({"checkout", "-q", "topic"});
        return waitForTask(rebaseRange(repo, std::nullopt, base));
    }
    std::optional<RebaseSummary> summaryAfterRebase(const RebaseRange& range) {
        // Rebases the branch that is checked out, which is topic after rangeBefore().
        fixture.gitOK({"rebase", "-q", base});
        return waitForTask(RebaseSummary::make(range, repo));
    }
};

}  // namespace

TEST(RebaseSummaryGitTest, RebaseWithUnchangedPatchesGivesNoSummary) {
    Scratch s;
    s.fixture.commitFile("main.txt", "main\n", "main moves");
    const auto range = s.rangeBefore();
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->originalHead, s.trimmed(s.fixture.gitOK({"rev-parse", "topic"})));
    // The rebase gives both commits new ids, but their patches stay the same, so there is nothing
    // to report.
    EXPECT_FALSE(s.summaryAfterRebase(*range).has_value());
}

TEST(RebaseSummaryGitTest, CommitAlreadyInTheTargetIsListedAsDropped) {
    Scratch s;
    // Makes the same change as topic's commit "one" under another message. Git recognizes the
    // equal patch and leaves that commit out of the rebase; "two" is carried over unchanged.
    s.fixture.commitFile("one.txt", "one\n", "one, applied upstream");
    const auto range = s.rangeBefore();
    ASSERT_TRUE(range.has_value());
    const auto summary = s.summaryAfterRebase(*range);
    ASSERT_TRUE(summary.has_value());
    ASSERT_EQ(summary->dropped().size(), 1u);
    EXPECT_EQ(summary->dropped()[0].subject, "one");
    EXPECT_TRUE(summary->changed().empty());
    // No commit changed, so the dropped one alone is enough to ask for a review.
    EXPECT_TRUE(summary->needsReview());
    // Each summary is new.
    EXPECT_NE(waitForTask(RebaseSummary::make(*range, s.repo)), summary);
}

TEST(RebaseSummaryGitTest, StoppedRebaseHasItsRangeInProgressAndUnresolvableRefsNone) {
    Scratch s;
    // Both branches now add two.txt with different content, so the rebase stops at topic's second
    // commit.
    s.fixture.commitFile("two.txt", "other\n", "conflicting two");
    const auto range = s.rangeBefore();
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(waitForTask(rebaseInProgressRange(s.repo)), std::nullopt);
    // Run through git() to read the exit code, since this rebase is expected to fail.
    EXPECT_NE(s.fixture.git({"rebase", s.base}).exitCode, 0);
    // The range read back from the stopped rebase must equal the one taken before it began.
    EXPECT_EQ(waitForTask(rebaseInProgressRange(s.repo)), range);

    EXPECT_EQ(waitForTask(rebaseRange(s.repo, std::string("no-such-branch"), s.base)), std::nullopt);
    EXPECT_EQ(waitForTask(rebaseRange(s.repo, std::nullopt, "no-such-target")), std::nullopt);
}

// A conversion program named by the folder is someone else's code, and what
// it prints may hide a change: the summary reads the patches as stored.
TEST(RebaseSummaryGitTest, TextConversionIsNeitherRunNorTrusted) {
    Scratch s;
    std::string lines;
    for (int i = 1; i <= 20; ++i) lines += std::to_string(i) + "\n";
    s.fixture.commitFile("data.txt", lines, "data");
    s.fixture.gitOK({"checkout", "-q", "topic"});
    // Brings data.txt into topic, so that both branches can then edit the same file.
    s.fixture.gitOK({"rebase", "-q", s.base});
    std::string mine = lines;
    // The search includes the line breaks to match a whole line; + 1 skips the first break and the
    // length 2 covers just the digits of 10.
    mine.replace(mine.find("\n10\n") + 1, 2, "ten");
    s.fixture.commitFile("data.txt", mine, "edit ten");
    s.fixture.gitOK({"checkout", "-q", s.base});
    // Near the edit, so that its patch must change in the rebase.
    std::string theirs = lines;
    theirs.replace(theirs.find("\n12\n") + 1, 2, "twelve");
    s.fixture.commitFile("data.txt", theirs, "edit twelve");

    const std::filesystem::path ran = s.fixture.root() / "ran";
    const std::filesystem::path convert = s.fixture.root() / "convert";
    // The script leaves a trace file whenever it runs and prints the same word for any input. If
    // its output were used, both versions would look equal and the change would vanish from the
    // summary.
    std::ofstream(convert) << "#!/bin/sh\necho ran >> '" << ran.string() << "'\necho same\n";
    std::filesystem::permissions(convert, std::filesystem::perms::owner_all);
    // Kept in git's own folder, so the attribute applies without adding a file to the work tree.
    s.fixture.write(".git/info/attributes", "*.txt diff=hide\n");
    s.fixture.gitOK({"config", "diff.hide.textconv", convert.string()});

    const auto range = s.rangeBefore();
    ASSERT_TRUE(range.has_value());
    const auto summary = s.summaryAfterRebase(*range);
    EXPECT_FALSE(std::filesystem::exists(ran));
    ASSERT_TRUE(summary.has_value());
    ASSERT_EQ(summary->changed().size(), 1u);
    EXPECT_EQ(summary->changed()[0].subject, "edit ten");
    // The edit itself is the same as before; the new context line shows that the patch was read
    // from the stored text.
    EXPECT_NE(summary->changed()[0].patch.find("twelve"), std::string::npos) << summary->changed()[0].patch;
}

TEST(RebaseSummaryTest, AddedEntryNeedsReviewButIsNeitherChangedNorDropped) {
    using Change = kelvane::RangeDiffEntry::Change;
    RebaseSummary summary;
    // The first entry has an old and a new commit; the added one has no old commit, hence the
    // empty value.
    summary.entries = {{Change::unchanged, "a", "a2", "kept", ""}, {Change::added, std::nullopt, "b", "new", ""}};
    EXPECT_TRUE(summary.needsReview());
    EXPECT_TRUE(summary.changed().empty());
    EXPECT_TRUE(summary.dropped().empty());
    // Removes the added entry. What remains is unchanged, and that alone needs no review.
    summary.entries.pop_back();
    EXPECT_FALSE(summary.needsReview());
}

}  // namespace rebase_summary_git_tests
