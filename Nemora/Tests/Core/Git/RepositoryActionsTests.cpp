// The facade's reporting of each action: its start, its completion with the
// elapsed time and item count, or its failure; and its Boolean result.
#include "Core/Git/RepositoryActions.h"

#include "Core/Git/RepositoryActionErrorRouter.h"
#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositorySelectionController.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Services/GitActionHistory.h"
#include "Core/Services/GitHub/AuthenticationRequesting.h"
#include "Support/FakeGitHubAuthManager.h"
#include "Support/FakeGitRepository.h"
#include "Support/ManualClock.h"
#include "Support/RecordingAnalyticsReporter.h"
#include "Support/RecordingCrashReporter.h"
#include "Support/RecordingErrorReporter.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace nemora;
using kelvane::GitError;
using Protocol = kelvane::GitRepositoryProtocol;
using nemora::testing::waitForTask;

namespace {

struct NoSignIn final : AuthenticationRequesting {
    void requestAuthentication(AuthenticationRequestSource) override {}
};

struct Facade {
    std::shared_ptr<nemora::testing::FakeGitRepository> fake = std::make_shared<nemora::testing::FakeGitRepository>();
    nemora::testing::FakeGitHubAuthManager auth;
    nemora::testing::RecordingCrashReporter crashes;
    nemora::testing::RecordingAnalyticsReporter analytics;
    nemora::testing::RecordingErrorReporter alerts;
    nemora::testing::ManualClock clock;
    NoSignIn signIn;
    RepositoryContext context{fake, fake->url(), auth, crashes, clock};
    RepositoryUIState uiState;
    RepositoryActionErrorRouter router{context, uiState, alerts, analytics, crashes, signIn};
    RepositorySelectionController selection{context, uiState, analytics};
    RepositoryActions actions{context, uiState, selection, router, analytics, clock};

    QString text(const nemora::testing::RecordingAnalyticsReporter::Event& event, const char* key) const {
        const auto value = event.properties.value(QString::fromLatin1(key));
        return value ? value->primitiveValue().toString() : QStringLiteral("<absent>");
    }
};

using Action = std::function<QCoro::Task<bool>(RepositoryActions&)>;

}  // namespace

TEST(RepositoryActionsTest, EachActionReportsItsOperationAndItemCount) {
    const auto src = AnalyticsSource::button;
    struct Case {
        Action action;
        QString operation;
        QString itemCount;
    };
    const std::vector<Case> cases = {
        {[src](RepositoryActions& a) { return a.commit("msg", src); }, "commit", "<absent>"},
        {[src](RepositoryActions& a) { return a.checkoutBranch("topic", true, src); }, "create_branch", "<absent>"},
        {[src](RepositoryActions& a) { return a.checkoutBranch("topic", false, src); }, "checkout_branch", "<absent>"},
        {[src](RepositoryActions& a) { return a.checkoutMatchingRemote("origin/topic", src); }, "checkout_branch",
         "<absent>"},
        {[src](RepositoryActions& a) { return a.createBranchFromCommit("topic", "abc", src); },
         "create_branch_from_commit", "<absent>"},
        {[src](RepositoryActions& a) { return a.deleteBranch("topic", src); }, "delete_branch", "<absent>"},
        {[src](RepositoryActions& a) { return a.merge("topic", src); }, "merge", "<absent>"},
        {[src](RepositoryActions& a) { return a.merge("topic", "main", src); }, "merge", "<absent>"},
        {[src](RepositoryActions& a) { return a.reset("abc", kelvane::ResetMode::soft, src); }, "reset", "<absent>"},
        {[src](RepositoryActions& a) { return a.resetCurrentBranchToRemote("origin/main", src); }, "reset",
         "<absent>"},
        {[src](RepositoryActions& a) { return a.cherryPick("abc", src); }, "cherry_pick", "<absent>"},
        {[src](RepositoryActions& a) { return a.revertCommit("abc", src); }, "revert_commit", "<absent>"},
        {[src](RepositoryActions& a) { return a.stageFile("a.txt", src); }, "stage_file", "1"},
        {[src](RepositoryActions& a) { return a.unstageFile("a.txt", src); }, "unstage_file", "1"},
        {[src](RepositoryActions& a) { return a.stageFiles({"a", "b", "c"}, src); }, "stage_files", "3"},
        {[src](RepositoryActions& a) { return a.unstageFiles({}, src); }, "unstage_files", "0"},
        {[src](RepositoryActions& a) { return a.stageAllFiles(src); }, "stage_all", "<absent>"},
        {[src](RepositoryActions& a) { return a.unstageAllFiles(src); }, "unstage_all", "<absent>"},
        {[src](RepositoryActions& a) { return a.discardStagedFile("a.txt", src); }, "discard_staged_file", "1"},
        {[src](RepositoryActions& a) { return a.discardAllFiles(src); }, "discard_all", "<absent>"},
        {[src](RepositoryActions& a) { return a.discardUnstagedChanges(src); }, "discard_unstaged", "<absent>"},
        {[src](RepositoryActions& a) { return a.ignore("*.log", src); }, "ignore", "<absent>"},
        {[src](RepositoryActions& a) { return a.dropStash(0, src); }, "drop_stash", "<absent>"},
        {[src](RepositoryActions& a) { return a.popStash(0, src); }, "pop_stash", "<absent>"},
        {[src](RepositoryActions& a) { return a.applyStash(1, src); }, "apply_stash", "<absent>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation.toStdString());
        Facade f;
        EXPECT_TRUE(waitForTask(c.action(f.actions)));
        ASSERT_EQ(f.analytics.names(), QStringList({"git_operation_started", "git_operation_completed"}));
        const auto started = f.analytics.events()[0];
        EXPECT_EQ(f.text(started, "operation"), c.operation);
        EXPECT_EQ(f.text(started, "source"), "button");
        const auto completed = f.analytics.events()[1];
        EXPECT_EQ(f.text(completed, "operation"), c.operation);
        EXPECT_EQ(f.text(completed, "duration_ms"), "0");
        EXPECT_EQ(f.text(completed, "item_count"), c.itemCount);
    }
}

TEST(RepositoryActionsTest, DurationIsTheTimeTheGitWorkTook) {
    Facade f;
    auto held = f.fake->hold(&Protocol::stageFile);
    auto action = f.actions.stageFile("a.txt", AnalyticsSource::keyboardShortcut);
    ASSERT_TRUE(held.waitUntilEntered());
    f.clock.advance(std::chrono::milliseconds(1250));
    held.release();
    EXPECT_TRUE(waitForTask(std::move(action)));
    const auto completed = f.analytics.last("git_operation_completed");
    ASSERT_TRUE(completed.has_value());
    EXPECT_EQ(f.text(*completed, "duration_ms"), "1250");
}

TEST(RepositoryActionsTest, FailureIsReportedAsHandledAndRoutedOnce) {
    Facade f;
    f.fake->on(&Protocol::commit).throws(GitError::nothingToCommit());
    EXPECT_FALSE(waitForTask(f.actions.commit("msg", AnalyticsSource::button)));
    ASSERT_EQ(f.analytics.names(), QStringList({"git_operation_started", "git_operation_failed"}));
    const auto failed = f.analytics.events()[1];
    EXPECT_EQ(f.text(failed, "operation"), "commit");
    EXPECT_EQ(f.text(failed, "error_type"), "handled_error");
    EXPECT_EQ(f.crashes.count(), 1u);
    EXPECT_EQ(f.alerts.shownCount(), 1);
}

TEST(RepositoryActionsTest, DiscardWhoseEngineCallFailsRecordsNoUndoEntry) {
    Facade f;
    f.fake->on(&Protocol::discardFile).throws(GitError::stageFailed("a.txt"));
    EXPECT_FALSE(waitForTask(f.actions.discardFile("a.txt", AnalyticsSource::contextMenu)));
    EXPECT_EQ(f.crashes.count(), 1u);
    EXPECT_FALSE(f.context.actionHistory().canUndo());
}
