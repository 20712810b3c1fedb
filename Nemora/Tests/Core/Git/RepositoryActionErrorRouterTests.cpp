// What each failure of an action body becomes: the crash record, the prompt
// event, the screen flag, the sign-in request, the alert and the reloads.
#include "Core/Git/RepositoryActionErrorRouter.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Git/RepositoryUIState.h"
#include "Core/Managers/RemoteError.h"
#include "Core/Services/Analytics/AnalyticsType.h"
#include "Core/Services/Hosting/AuthenticationRequesting.h"
#include "Core/Utilities/Cancellation.h"
#include "Support/FakeGitRepository.h"
#include "Support/SessionReporters.h"
#include "Support/TaskWait.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace repository_action_error_router_tests {

using namespace nemora;
using kelvane::ConflictOperation;
using kelvane::GitChangeType;
using kelvane::GitError;
using kelvane::WorkingTreeFile;
using kelvane::WorkingTreeStatus;
using Protocol = kelvane::GitRepositoryProtocol;
using nemora::testing::waitForTask;

namespace {

// Keeps the source of each request, so a test can check both how often sign-in was asked for and
// on whose behalf.
struct CountingSignIn final : AuthenticationRequesting {
    std::vector<AuthenticationRequestSource> requests;
    void requestAuthentication(AuthenticationRequestSource source) override { requests.push_back(source); }
};

// One router over a fake repository, with recording reporters from the base. Members are built in
// the order they are declared: context needs fake, and router needs context, uiState and signIn,
// so router has to stay last.
struct Routed : nemora::testing::SessionReporters {
    std::shared_ptr<nemora::testing::FakeGitRepository> fake = std::make_shared<nemora::testing::FakeGitRepository>();
    CountingSignIn signIn;
    RepositoryContext context{fake, fake->url(), auth, crashes, clock};
    RepositoryUIState uiState;
    RepositoryActionErrorRouter router{context, uiState, alerts, analytics, crashes, signIn};

    // Runs a body that fails with the given error and returns what the router made of it. The
    // co_return after the rethrow is never reached, but it makes the lambda a coroutine, so the
    // error arrives through the awaited task. Without it the lambda would throw straight from the
    // call.
    bool runFailing(std::exception_ptr error) {
        auto task = router.run([error]() -> QCoro::Task<void> {
            std::rethrow_exception(error);
            co_return;
        });
        return waitForTask(std::move(task));
    }
};

// Files are keyed by path, so a second file with the same path replaces the first and the status
// counts distinct paths.
WorkingTreeStatus statusOf(const std::vector<WorkingTreeFile>& files) {
    WorkingTreeStatus::Files map;
    for (const auto& file : files) map.insertOrAssign(file.path(), file);
    return WorkingTreeStatus(std::move(map));
}

// The raised flags, as "name" words, in a fixed order.
std::string raisedFlags(const RepositoryUIState& state) {
    // Each word ends in a space, which the expected strings in the table carry too. The whole
    // string is compared, so a flag raised by mistake fails a case just as a missing one does.
    std::string flags;
    if (state.showCreateRemoteRepo()) flags += "createRemote ";
    if (state.showForcePush()) flags += "forcePush ";
    if (state.showForceAbortMerge()) flags += "forceAbortMerge ";
    if (state.showPullRejected()) flags += "pullRejected ";
    return flags;
}

}  // namespace

// The counterpart to the failures below: a body that returns normally makes run give true, and no
// crash record, event or alert is left behind.
TEST(RepositoryActionErrorRouterTest, BodyThatReturnsIsASuccessWithNothingRecorded) {
    Routed r;
    auto task = r.router.run([]() -> QCoro::Task<void> { co_return; });
    EXPECT_TRUE(waitForTask(std::move(task)));
    EXPECT_EQ(r.crashes.count(), 0u);
    EXPECT_TRUE(r.analytics.names().isEmpty());
    EXPECT_TRUE(r.alerts.alerts().empty());
}

// Feeds the router one error per row and checks every trace it leaves. A rejected push, for
// example, is recorded with outcome force_push_prompt, sends a prompt event saying force_push,
// raises only the "forcePush " flag, and shows no alert.
TEST(RepositoryActionErrorRouterTest, EachFailureEndsInItsOutcome) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString outcome;
        QString prompt;     // empty: no prompt event
        std::string flags;  // raised prompt flags
        bool alert;
        bool signIn;
        // True just for the rows whose outcome is conflict or operation_continue_failed, where git
        // may have left the files in a new state.
        bool reloadsWorkingTree;
    };
    const auto git = [](GitError error) { return std::make_exception_ptr(error); };
    // Near neighbours end differently. A failed merge abort raises a flag while a failed rebase
    // abort shows an alert, and a failed rebase continue reloads while a failed merge continue
    // shows an alert. A cancellation is recorded as presented like other errors, yet its alert
    // count is zero.
    const std::vector<Case> cases = {
        {"sign-in", std::make_exception_ptr(RemoteError::requiresAuthentication()), "auth_required", "auth_required", "",
         false, true, false},
        {"no remote", std::make_exception_ptr(RemoteError::noRemote(GitAuthProvider::gitlab)), "create_remote_prompt",
         "create_remote", "createRemote ", false, false, false},
        {"odd clone url", std::make_exception_ptr(RemoteError::unexpectedCloneURL(GitAuthProvider::github)),
         "presented", "", "", true, false, false},
        {"push rejected", git(GitError::pushRejected("non-fast-forward")), "force_push_prompt", "force_push",
         "forcePush ", false, false, false},
        {"pull rejected", git(GitError::pullRejected("diverged")), "pull_rejected_prompt", "pull_rejected",
         "pullRejected ", false, false, false},
        {"merge abort", git(GitError::operationAbortFailed(ConflictOperation::merge, "locked")),
         "force_abort_merge_prompt", "force_abort_merge", "forceAbortMerge ", false, false, false},
        {"rebase abort", git(GitError::operationAbortFailed(ConflictOperation::rebase, "locked")), "presented", "", "",
         true, false, false},
        {"rebase conflict", git(GitError::rebaseConflict("topic")), "conflict", "", "", false, false, true},
        {"cherry-pick conflict", git(GitError::cherryPickConflict("abc")), "conflict", "", "", false, false, true},
        {"revert conflict", git(GitError::revertConflict("abc")), "conflict", "", "", false, false, true},
        {"pull conflict", git(GitError::pullConflict()), "conflict", "", "", false, false, true},
        {"conflict", git(GitError::conflictDetected()), "conflict", "", "", false, false, true},
        {"stash applied with conflicts", git(GitError::stashAppliedWithConflicts()), "conflict", "", "", false, false,
         true},
        {"stash gone", git(GitError::stashGone()), "presented", "", "", true, false, false},
        {"rebase continue", git(GitError::rebaseContinueFailed()), "operation_continue_failed", "", "", false, false,
         true},
        {"rebase skip", git(GitError::rebaseSkipFailed()), "operation_continue_failed", "", "", false, false, true},
        {"merge continue", git(GitError::mergeContinueFailed()), "presented", "", "", true, false, false},
        {"stash pop conflict", git(GitError::stashPopConflict()), "presented", "", "", true, false, false},
        {"other", std::make_exception_ptr(std::runtime_error("disk full")), "presented", "", "", true, false, false},
        {"cancelled", std::make_exception_ptr(base::CancellationError()), "presented", "", "", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new set per case, so that counts start at zero and a flag raised by one error cannot
        // pass for the next one's.
        Routed r;
        EXPECT_FALSE(r.runFailing(c.error));

        // Every failure leaves exactly one record, cancellation included. This has to stop the
        // case when it fails, because the next lines read the last record.
        ASSERT_EQ(r.crashes.count(), 1u);
        EXPECT_EQ(r.crashes.last()->errorType, analyticsType(c.error));
        EXPECT_EQ(r.crashes.lastContextText("area"), QStringLiteral("repository_action"));
        EXPECT_EQ(r.crashes.lastContextText("outcome"), c.outcome);

        const auto prompt = r.analytics.last("git_operation_prompt_shown");
        // Compares presence in both directions: a row with an empty prompt fails if an event was
        // sent, and a row with a prompt fails if none was.
        EXPECT_EQ(prompt.has_value(), !c.prompt.isEmpty());
        if (prompt) {
            EXPECT_EQ(prompt->properties.value("prompt")->primitiveValue().toString(), c.prompt);
            EXPECT_FALSE(prompt->properties.contains("operation"));
        }
        EXPECT_EQ(raisedFlags(r.uiState), c.flags);
        EXPECT_EQ(r.alerts.shownCount(), c.alert ? 1 : 0);
        EXPECT_EQ(r.signIn.requests.size(), c.signIn ? 1u : 0u);
        if (c.signIn) {
            EXPECT_EQ(r.signIn.requests[0], AuthenticationRequestSource::repositoryAction);
        }
        // The zero in the other rows also shows that building the context does not read the status
        // by itself.
        EXPECT_EQ(r.fake->callCount(&Protocol::getWorkingTreeStatus), c.reloadsWorkingTree ? 1u : 0u);
    }
}

// The error names only a commit, so the file counts can come from nothing but the status read
// after the failure.
TEST(RepositoryActionErrorRouterTest, ConflictIsCountedFromTheReloadedWorkingTree) {
    Routed r;
    r.fake->on(&Protocol::conflictOperation).returns(ConflictOperation::cherryPick);
    // Has to be set before the failure runs, since the reload happens inside it. The files a.txt
    // and b.txt are conflicted and c.txt is merely modified, which gives 2 conflicted out of 3 in
    // total.
    r.fake->on(&Protocol::getWorkingTreeStatus)
        .returns(statusOf({WorkingTreeFile("a.txt", std::nullopt, GitChangeType::conflicted()),
                           WorkingTreeFile("b.txt", std::nullopt, GitChangeType::conflicted()),
                           WorkingTreeFile("c.txt", GitChangeType::modified(), std::nullopt)}));

    EXPECT_FALSE(r.runFailing(std::make_exception_ptr(GitError::cherryPickConflict("abc"))));

    const auto detected = r.analytics.last("conflict_detected");
    ASSERT_TRUE(detected.has_value());
    EXPECT_EQ(detected->properties.value("operation")->primitiveValue().toString(), "cherry_pick");
    EXPECT_EQ(detected->properties.value("conflicted_file_count")->primitiveValue().toInt(), 2);
    EXPECT_EQ(detected->properties.value("total_file_count")->primitiveValue().toInt(), 3);
    EXPECT_TRUE(r.context.isInConflictMode());
    EXPECT_TRUE(r.alerts.alerts().empty());
}

// The status read that follows the failure fails as well. The action still ends in false, and the
// single record is the one for the first error.
TEST(RepositoryActionErrorRouterTest, FailedReloadsAreDroppedSilently) {
    // One error from each of the two outcomes that reload.
    for (auto error : {std::make_exception_ptr(GitError::conflictDetected()),
                       std::make_exception_ptr(GitError::rebaseContinueFailed())}) {
        Routed r;
        r.fake->on(&Protocol::getWorkingTreeStatus).throws(std::runtime_error("index locked"));
        EXPECT_FALSE(r.runFailing(error));
        EXPECT_TRUE(r.alerts.alerts().empty());
        EXPECT_EQ(r.crashes.count(), 1u);
    }
}

// The second rejection finds the flag already raised, so the setter has nothing to announce: two
// records and two prompt events, but one change signal.
TEST(RepositoryActionErrorRouterTest, RepeatedRejectedPushRecordsAgainAndNotifiesOnce) {
    Routed r;
    int notified = 0;
    QObject::connect(&r.uiState, &RepositoryUIState::showForcePushChanged, [&notified] { ++notified; });
    r.runFailing(std::make_exception_ptr(GitError::pushRejected("a")));
    r.runFailing(std::make_exception_ptr(GitError::pushRejected("b")));
    EXPECT_EQ(r.crashes.count(), 2u);
    EXPECT_EQ(r.analytics.count("git_operation_prompt_shown"), 2);
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(r.uiState.showForcePush());
}

}  // namespace repository_action_error_router_tests
