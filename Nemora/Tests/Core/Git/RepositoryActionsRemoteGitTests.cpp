// Remote and tag actions over real git; a local bare repository plays origin
// behind a GitHub URL (url.<bare>.insteadOf in the isolated config).
#include "Core/Git/RepositoryActions.h"

#include "Core/Git/RepositoryActionErrorRouter.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositoryUIState.h"
#include <kelvane/GitRepository/GitRepository.h>
#include <kelvane/ObjectCache/ObjectCache.h>
#include "Support/GitActionsWorld.h"
#include "Support/GitFixture.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace repository_actions_remote_git_tests {

using namespace nemora;
using kelvane::testing::GitFixture;
using nemora::testing::waitForTask;
namespace fs = std::filesystem;

namespace {

constexpr auto gitHubURL = "https://github.com/owner/repo";

// Strips trailing carriage returns as well as newlines.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// One repository on main with one commit, and its bare origin.
struct WithOrigin : nemora::testing::GitActionsWorld {
    // Passing false makes the bare repository but pushes nothing, so origin has no main until the
    // code under test pushes it. Tests finish their git set-up before calling open(), and use
    // actions only after it.
    explicit WithOrigin(bool withOrigin = true) {
        first = fixture.commitFile("a.txt", "one\n", "first");
        bare = withOrigin ? fixture.pushToBareOrigin(gitHubURL) : fixture.makeBareOrigin(gitHubURL);
    }

    // Returns the hash, or an empty string when origin lacks the ref. A missing ref is a valid
    // answer here, so the exit code is checked instead of requiring success.
    std::string inOrigin(const std::string& ref) const {
        const auto result = fixture.gitIn(bare, {"rev-parse", "--verify", "-q", ref});
        return result.exitCode == 0 ? trimmed(result.out) : "";
    }
    std::string rev(const std::string& what) const { return trimmed(fixture.gitOK({"rev-parse", what})); }
    std::string currentBranch() const { return trimmed(fixture.gitOK({"rev-parse", "--abbrev-ref", "HEAD"})); }

    // Commits `file` on origin's main from another clone.
    std::string commitElsewhere(const std::string& file, const std::string& content, const std::string& message) {
        const fs::path other = fixture.root() / "other";
        // Cloned on the first call and reused later. The clone never fetches, so a further call
        // works only while origin's main is still where this clone left it.
        if (!fs::exists(other)) fixture.gitIn(fixture.root(), {"clone", "-q", bare.string(), other.string()});
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before git adds it.
        std::ofstream(other / file) << content;
        fixture.gitIn(other, {"add", file});
        fixture.gitIn(other, {"commit", "-q", "-m", message});
        // Naming the destination makes the push reach main whatever the clone's own branch is
        // called.
        fixture.gitIn(other, {"push", "-q", "origin", "HEAD:main"});
        return trimmed(fixture.gitIn(other, {"rev-parse", "HEAD"}).out);
    }

    // The marker texts turn a missing event or key into a failed comparison that says which one
    // was missing, instead of a bad dereference.
    QString property(const QString& event, const char* key) const {
        const auto found = analytics.last(event);
        if (!found) return QStringLiteral("<no event>");
        const auto value = found->properties.value(QString::fromLatin1(key));
        return value ? value->primitiveValue().toString() : QStringLiteral("<absent>");
    }

    fs::path bare;
    std::string first;
};

}  // namespace

TEST(RepositoryActionsRemoteGitTest, PullOfANamedBranchChecksItOutFirstUnlessItIsCurrent) {
    for (const bool onOtherBranch : {false, true}) {
        SCOPED_TRACE(onOtherBranch ? "on another branch" : "on the named branch");
        WithOrigin s;
        const std::string remote = s.commitElsewhere("b.txt", "b\n", "from elsewhere");
        // A local branch the pull must not create or move.
        s.fixture.gitOK({"branch", "-q", "topic"});
        if (onOtherBranch) s.fixture.gitOK({"checkout", "-q", "topic"});
        s.open();

        EXPECT_TRUE(waitForTask(s.actions->pull("main", AnalyticsSource::contextMenu)));

        EXPECT_EQ(s.currentBranch(), "main");
        // main had no commits of its own, so the pull fast-forwards it to exactly origin's commit,
        // without a merge commit.
        EXPECT_EQ(s.rev("main"), remote);
        EXPECT_EQ(s.rev("topic"), s.first);
        EXPECT_EQ(s.property("git_operation_completed", "operation"), "pull");
        // The checkout that may come first is not reported as an operation of its own.
        EXPECT_EQ(s.analytics.count("git_operation_started"), 1);
        EXPECT_EQ(s.crashes.count(), 0u);
    }
}

TEST(RepositoryActionsRemoteGitTest, PullOfABranchThatCannotBeCheckedOutPullsNothing) {
    WithOrigin s;
    s.commitElsewhere("b.txt", "b\n", "from elsewhere");
    s.open();
    EXPECT_FALSE(waitForTask(s.actions->pull("no-such-branch", AnalyticsSource::contextMenu)));
    EXPECT_EQ(s.currentBranch(), "main");
    // origin is one commit ahead, so a pull that fell back to the current branch would have moved
    // main.
    EXPECT_EQ(s.rev("main"), s.first);
    // The failed checkout is reported under the operation the user asked for.
    EXPECT_EQ(s.property("git_operation_failed", "operation"), "pull");
}

TEST(RepositoryActionsRemoteGitTest, FollowUpsOfARejectedPullReconcileWithTheUpstream) {
    using FollowUp = std::function<QCoro::Task<bool>(RepositoryActions&)>;
    struct Case {
        const char* name;
        FollowUp run;
        const char* operation;
    };
    // The third follow-up reports "reset", without the "pull_" prefix of the other two.
    const std::vector<Case> cases = {
        {"rebase", [](RepositoryActions& a) { return a.pullRebase("main", AnalyticsSource::button); }, "pull_rebase"},
        {"merge", [](RepositoryActions& a) { return a.pullMerge("main", AnalyticsSource::button); }, "pull_merge"},
        {"reset", [](RepositoryActions& a) { return a.pullResetToRemote("main", AnalyticsSource::button); }, "reset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WithOrigin s;
        const std::string remote = s.commitElsewhere("b.txt", "b\n", "b from elsewhere");
        // The same change as origin's (a rebase drops it), and one of our own.
        s.fixture.commitFile("b.txt", "b\n", "b here too");
        // Both sides now start from "first": origin has its b.txt commit, while main has an
        // identical b.txt commit followed by "c". Neither contains the other, so a fast-forward is
        // impossible.
        const std::string own = s.fixture.commitFile("c.txt", "c\n", "c");
        s.open();

        EXPECT_FALSE(waitForTask(s.actions->pull(AnalyticsSource::toolbar)));
        ASSERT_TRUE(s.uiState.showPullRejected());
        // Drops the rejected pull's events, so the operations read below belong to the follow-up.
        s.analytics.clear();

        EXPECT_TRUE(waitForTask(c.run(*s.actions)));
        EXPECT_EQ(s.property("git_operation_started", "operation"), c.operation);
        EXPECT_EQ(s.property("git_operation_completed", "operation"), c.operation);
        const std::string head = s.rev("HEAD");
        if (std::string(c.name) == "rebase") {
            // Only "c" was replayed. Had "b here too" been kept, HEAD~1 would be that commit
            // instead of origin's.
            EXPECT_EQ(s.rev("HEAD~1"), remote);
            EXPECT_EQ(s.fixture.read("c.txt"), "c\n");
            ASSERT_TRUE(s.uiState.rebaseSummary().has_value());
            ASSERT_EQ(s.uiState.rebaseSummary()->dropped().size(), 1u);
            EXPECT_EQ(s.uiState.rebaseSummary()->dropped()[0].subject, "b here too");
        } else if (std::string(c.name) == "merge") {
            // The first parent is the local side, so the merge was made on main with origin's
            // commit brought in.
            EXPECT_EQ(s.rev("HEAD^1"), own);
            EXPECT_EQ(s.rev("HEAD^2"), remote);
        } else {
            EXPECT_EQ(head, remote);
            // The reset discards the local commits together with their files; c.txt existed only
            // in "c".
            EXPECT_FALSE(s.fixture.exists("c.txt"));
        }
        EXPECT_EQ(s.currentBranch(), "main");
    }
}

TEST(RepositoryActionsRemoteGitTest, MovedTagWithPushReplacesTheRemoteTag) {
    WithOrigin s;
    s.fixture.gitOK({"tag", "v1"});
    s.fixture.gitOK({"push", "-q", "origin", "v1"});
    const std::string second = s.fixture.commitFile("a.txt", "two\n", "second");
    s.open();

    EXPECT_TRUE(waitForTask(s.actions->moveTag("v1", second, true, AnalyticsSource::contextMenu)));

    // The suffix peels a tag to its commit, so the check holds for lightweight and annotated tags
    // alike.
    EXPECT_EQ(s.rev("v1^{commit}"), second);
    EXPECT_EQ(s.inOrigin("v1^{commit}"), second);
    EXPECT_EQ(s.property("git_operation_completed", "operation"), "move_tag");
    // Moving the tag and pushing it count as one operation.
    EXPECT_EQ(s.analytics.count("git_operation_started"), 1);

    // A plain tag push never forces: the remote keeps a tag that differs.
    s.fixture.gitOK({"tag", "-f", "v1", s.first});
    EXPECT_FALSE(waitForTask(s.actions->pushTag("v1", AnalyticsSource::contextMenu)));
    EXPECT_EQ(s.inOrigin("v1^{commit}"), second);
}

TEST(RepositoryActionsRemoteGitTest, CreateAndPushClosesTheSheetOnlyWhenItSucceeded) {
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "the provider refuses" : "the provider creates it");
        // Starts with an empty origin, so main can get there only through createAndPush.
        WithOrigin s(false);
        if (fails) s.auth.createFailure = std::make_exception_ptr(std::runtime_error("name already taken"));
        s.open();
        // Opened beforehand, because the test is about whether the action closes it.
        s.uiState.setShowCreateRemoteRepo(true);

        EXPECT_EQ(waitForTask(s.actions->createAndPush("repo", true, AnalyticsSource::button)), !fails);

        EXPECT_EQ(s.uiState.showCreateRemoteRepo(), fails);
        // After a refusal nothing may be pushed, so origin still has no main; on success it holds
        // the local commit.
        EXPECT_EQ(s.inOrigin("refs/heads/main"), fails ? "" : s.first);
        EXPECT_EQ(s.alerts.shownCount(), fails ? 1 : 0);
        EXPECT_EQ(s.property(fails ? "git_operation_failed" : "git_operation_completed", "operation"),
                  "create_remote");
    }
}

}  // namespace repository_actions_remote_git_tests
