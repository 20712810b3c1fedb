// Remote operations against real git: a local bare repository plays origin
// behind a GitHub URL (url.<bare>.insteadOf in the isolated config).
#include "Core/Managers/RemoteOperationsManager.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Managers/CommitManager.h"
#include "Core/Managers/RefManager.h"
#include "Core/Managers/RefOperationTracker.h"
#include <kelvane/GitCommand/GitError.h>
#include "Support/GitFixture.h"
#include "Support/SessionReporters.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace remote_operations_manager_git_tests {

using namespace nemora;
using kelvane::GitError;
using kelvane::testing::GitFixture;
using nemora::testing::waitForTask;
namespace fs = std::filesystem;

namespace {

constexpr auto gitHubURL = "https://github.com/owner/repo";

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

struct OnGitHub : nemora::testing::SessionReporters {
    // `withOrigin` false: the bare repository exists and the URL leads to it,
    // but the repository has no origin yet.
    explicit OnGitHub(bool withOrigin = true) {
        first = fixture.commitFile("a.txt", "one\n", "first");
        bare = withOrigin ? fixture.pushToBareOrigin(gitHubURL) : fixture.makeBareOrigin(gitHubURL);
    }

    void open() {
        context = std::make_unique<RepositoryContext>(fixture.repo(), auth, crashes);
        waitForTask(context->loadInitialData(1000));
        // The tag names of origin would land at some later turn; tests that
        // read them start from a known state.
        context->cancelBackgroundWork();
    }
    RemoteOperationsManager& remote() { return context->remoteOperationsManager(); }

    // The commit a ref names in origin, or "" when origin lacks it.
    std::string inOrigin(const std::string& ref) const {
        const auto result = fixture.gitIn(bare, {"rev-parse", "--verify", "-q", ref});
        return result.exitCode == 0 ? trimmed(result.out) : "";
    }
    std::string rev(const std::string& what) const { return trimmed(fixture.gitOK({"rev-parse", what})); }

    // A commit pushed to origin's main from another clone.
    std::string commitElsewhere(const std::string& content) const {
        const fs::path other = fixture.root() / "other";
        if (!fs::exists(other)) fixture.gitIn(fixture.root(), {"clone", "-q", bare.string(), other.string()});
        fixture.gitIn(other, {"pull", "-q"});
        std::ofstream(other / "b.txt") << content;
        fixture.gitIn(other, {"add", "b.txt"});
        fixture.gitIn(other, {"commit", "-q", "-m", content});
        fixture.gitIn(other, {"push", "-q", "origin", "HEAD:main"});
        return trimmed(fixture.gitIn(other, {"rev-parse", "HEAD"}).out);
    }

    GitFixture fixture;
    fs::path bare;
    std::string first;
    std::unique_ptr<RepositoryContext> context;
};

}  // namespace

TEST(RemoteOperationsManagerGitTest, PushSendsTheCurrentBranchToItsUpstreamEvenUnderAnotherName) {
    OnGitHub s;
    // "work" tracks origin/main while the local main stays behind.
    s.fixture.gitOK({"checkout", "-q", "-b", "work"});
    s.fixture.gitOK({"branch", "-q", "--set-upstream-to=origin/main", "work"});
    const std::string work = s.fixture.commitFile("a.txt", "two\n", "second");
    s.open();

    waitForTask(s.remote().push());
    EXPECT_EQ(s.inOrigin("refs/heads/main"), work);
    EXPECT_EQ(s.inOrigin("refs/heads/work"), "");
    EXPECT_EQ(s.rev("main"), s.first);

    // A rewritten branch force-pushed replaces the remote's branch with
    // itself, never with the stale local main.
    s.fixture.gitOK({"commit", "-q", "--amend", "-m", "second, reworded"});
    const std::string reworded = s.fixture.head();
    waitForTask(s.remote().forcePush());
    EXPECT_EQ(s.inOrigin("refs/heads/main"), reworded);
    EXPECT_FALSE(s.remote().isPushing());
    EXPECT_EQ(s.crashes.count(), 0u);
}

TEST(RemoteOperationsManagerGitTest, PushOfABranchWithoutUpstreamCreatesItOnOriginAndTracksIt) {
    OnGitHub s;
    s.fixture.gitOK({"checkout", "-q", "-b", "topic"});
    const std::string topic = s.fixture.commitFile("t.txt", "topic\n", "topic");
    s.fixture.gitOK({"branch", "-q", "other", "main"});
    s.open();

    waitForTask(s.remote().push());
    waitForTask(s.remote().push(std::string("other")));
    EXPECT_EQ(s.inOrigin("refs/heads/topic"), topic);
    EXPECT_EQ(s.inOrigin("refs/heads/other"), s.first);
    EXPECT_EQ(trimmed(s.fixture.gitOK({"rev-parse", "--abbrev-ref", "topic@{upstream}"})), "origin/topic");
    EXPECT_EQ(trimmed(s.fixture.gitOK({"rev-parse", "--abbrev-ref", "other@{upstream}"})), "origin/other");
}

TEST(RemoteOperationsManagerGitTest, FetchAndPullBringInWhatOriginGained) {
    OnGitHub s;
    s.open();
    const std::string gained = s.commitElsewhere("from elsewhere\n");

    waitForTask(s.remote().fetch());
    EXPECT_EQ(s.rev("origin/main"), gained);
    EXPECT_EQ(s.rev("main"), s.first);
    EXPECT_FALSE(s.remote().isFetching());

    waitForTask(s.remote().pull());
    EXPECT_EQ(s.fixture.head(), gained);
    // The pull's reload brought the commit list up to date.
    ASSERT_FALSE(s.context->commitManager().commitIDs().empty());
    EXPECT_EQ(s.context->commitManager().commitIDs().front(), gained);
    EXPECT_EQ(s.crashes.count(), 0u);
}

TEST(RemoteOperationsManagerGitTest, TagsArePushedAndDeletedAndBranchesDeletedOnOrigin) {
    OnGitHub s;
    s.fixture.gitOK({"tag", "v1"});
    s.fixture.gitOK({"push", "-q", "origin", "main:refs/heads/feature"});
    s.fixture.gitOK({"fetch", "-q", "origin"});
    s.open();
    const RefManager& refs = s.context->refManager();

    waitForTask(s.remote().pushTag("v1", false));
    EXPECT_EQ(s.inOrigin("refs/tags/v1"), s.first);
    EXPECT_TRUE(refs.hasRemoteTag("v1"));

    waitForTask(s.remote().deleteRemoteTag("v1"));
    EXPECT_EQ(s.inOrigin("refs/tags/v1"), "");
    EXPECT_FALSE(refs.hasRemoteTag("v1"));
    EXPECT_EQ(s.rev("v1"), s.first);

    waitForTask(s.remote().deleteRemoteBranch("origin/feature", s.inOrigin("refs/heads/feature")));
    EXPECT_EQ(s.inOrigin("refs/heads/feature"), "");
    EXPECT_EQ(s.inOrigin("refs/heads/main"), s.first);
    EXPECT_TRUE(s.context->refOperations().operations().empty());
}

TEST(RemoteOperationsManagerGitTest, CreateAndPushAddsTheNewRepositoryAsOriginAndPushes) {
    OnGitHub s(false);
    s.open();

    waitForTask(s.remote().createAndPush(QStringLiteral("repo"), true));
    EXPECT_EQ(s.auth.createdNames, QStringList{QStringLiteral("repo")});
    EXPECT_EQ(trimmed(s.fixture.gitOK({"config", "--get", "remote.origin.url"})), gitHubURL);
    EXPECT_EQ(s.inOrigin("refs/heads/main"), s.first);
    EXPECT_EQ(trimmed(s.fixture.gitOK({"rev-parse", "--abbrev-ref", "main@{upstream}"})), "origin/main");

    // With an origin already there, the hosted repository is still created
    // and the adding of the remote fails.
    try {
        waitForTask(s.remote().createAndPush(QStringLiteral("again"), false));
        ADD_FAILURE() << "a second origin was added";
    } catch (const GitError& error) {
        EXPECT_EQ(error.kind(), GitError::Case::remoteAddFailed);
    }
    EXPECT_EQ(s.auth.createdNames.size(), 2);
}

}  // namespace remote_operations_manager_git_tests
