/*
 * Checks how Git operations and their errors are turned into analytics data. The tests cover three
 * steps: enum values become snake_case text, operation events combine that text with optional
 * numbers, and errors or Git model values are mapped to short identifiers and analytics enums.
 * Expected values are written as literals, so a change to the reported vocabulary has to be made
 * here as well.
 */
#include "Core/Managers/RemoteError.h"
#include "Core/Services/Analytics/AnalyticsGitOperation.h"
#include "Core/Services/Analytics/AnalyticsType.h"
#include "Core/Services/Analytics/CrashReportArea.h"
#include "Core/Services/Analytics/CrashReportOutcome.h"
#include "Core/Services/Analytics/GitAnalyticsMapping.h"
#include "Core/Services/Analytics/GitOperationAnalyticsEvent.h"
#include "Core/Utilities/Cancellation.h"
#include <kelvane/GitCommand/GitError.h>

#include <gtest/gtest.h>

namespace git_operation_analytics_tests {

using namespace nemora;
using kelvane::GitChangeType;
using kelvane::GitError;
using kelvane::WorkingTreeFile;

TEST(GitOperationAnalyticsTest, OperationNamesAreSnakeCase) {
    // Pins the number of operations, so adding or removing one requires a new count here.
    EXPECT_EQ(caseCount<AnalyticsGitOperation>(), 54u);
    EXPECT_EQ(rawValue(AnalyticsGitOperation::commitAndPush), QStringLiteral("commit_and_push"));
    EXPECT_EQ(rawValue(AnalyticsGitOperation::createBranchFromCommit), QStringLiteral("create_branch_from_commit"));
    EXPECT_EQ(rawValue(AnalyticsGitOperation::redo), QStringLiteral("redo"));
    EXPECT_EQ(fromRawValue<AnalyticsGitOperation>("pull_reset_to_remote"), AnalyticsGitOperation::pullResetToRemote);
    // Only the snake_case text is accepted on the way back; the C++ spelling of the same operation
    // gives nullopt.
    EXPECT_EQ(fromRawValue<AnalyticsGitOperation>("pullResetToRemote"), std::nullopt);
    EXPECT_EQ(rawValue(AnalyticsGitOperationPrompt::forceAbortMerge), QStringLiteral("force_abort_merge"));
    EXPECT_EQ(rawValue(CrashReportOutcome::postOperationRefreshFailed), QStringLiteral("post_operation_refresh_failed"));
    EXPECT_EQ(rawValue(CrashReportArea::workingTreeWatcher), QStringLiteral("working_tree_watcher"));
}

TEST(GitOperationAnalyticsTest, EventsLeaveOutAbsentProperties) {
    using E = GitOperationAnalyticsEvent;
    using Op = AnalyticsGitOperation;
    auto str = [](const char* text) { return AnalyticsValue::string(text); };
    // Keeps each event beside its expected name and properties, so cases can be added or reordered
    // without matching up a second array.
    struct Case {
        E event;
        const char* name;
        AnalyticsProperties properties;
    };
    // The two completed cases show the optional numbers: stageLine with 15 and 2 yields
    // duration_ms 15 and item_count 2, while fetch with two nullopt arguments keeps only its
    // operation. A prompt without an operation likewise sends just the prompt.
    const Case cases[] = {
        {E::started(Op::forcePush, AnalyticsSource::toolbar), "git_operation_started",
         {{"operation", str("force_push")}, {"source", str("toolbar")}}},
        {E::completed(Op::stageLine, 15, 2), "git_operation_completed",
         {{"operation", str("stage_line")}, {"duration_ms", AnalyticsValue::integer(15)}, {"item_count", AnalyticsValue::integer(2)}}},
        {E::completed(Op::fetch, std::nullopt, std::nullopt), "git_operation_completed", {{"operation", str("fetch")}}},
        {E::failed(Op::push, "pushRejected"), "git_operation_failed",
         {{"operation", str("push")}, {"error_type", str("pushRejected")}}},
        {E::promptShown(AnalyticsGitOperationPrompt::forcePush, Op::push), "git_operation_prompt_shown",
         {{"prompt", str("force_push")}, {"operation", str("push")}}},
        {E::promptShown(AnalyticsGitOperationPrompt::authRequired, std::nullopt), "git_operation_prompt_shown",
         {{"prompt", str("auth_required")}}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(test.event.name(), QString::fromLatin1(test.name));
        EXPECT_EQ(test.event.properties(), test.properties) << test.name;
    }
}

TEST(GitOperationAnalyticsTest, ErrorIdentifiers) {
    // Traces the reduction of free text to an identifier. The text is cut at an opening
    // parenthesis, slash or newline, once leading ones are skipped: "((inner(rest" gives "inner".
    // Spaces and dots become underscores, and ": " yields just one, so "a: b" becomes "a_b", while
    // "=" stays. Results stop at 80 characters. When nothing usable is left, as with "(((", the
    // input comes back unchanged.
    const std::pair<QString, QString> texts[] = {
        {"pushRejected(reason: \"stale info\")", "pushRejected"},
        {"Error Domain=X Code=1", "Error_Domain=X_Code=1"},
        {QString(200, QLatin1Char('a')), QString(80, QLatin1Char('a'))},
        {"a: b", "a_b"},
        {"((inner(rest", "inner"},
        {"(((", "((("},
        {"", ""},
        {"//path/to/file", "path"},
        {"first line\nsecond", "first_line"},
        {"\n\n/", "\n\n/"},
        {"v1.2 failed", "v1_2_failed"},
    };
    for (const auto& [text, expected] : texts) EXPECT_EQ(analyticsType(text), expected) << text.toStdString();

    // The reason text must not reach the identifier: only the case name pushRejected remains. The
    // same holds for the provider passed to noRemote below.
    EXPECT_EQ(analyticsType(std::make_exception_ptr(GitError::pushRejected("any reason"))), QStringLiteral("pushRejected"));
    EXPECT_EQ(analyticsType(std::make_exception_ptr(GitError::notARepository())), QStringLiteral("notARepository"));
    EXPECT_EQ(analyticsType(std::make_exception_ptr(RemoteError::noRemote(GitAuthProvider::github))), QStringLiteral("noRemote"));
    EXPECT_EQ(analyticsType(std::make_exception_ptr(RemoteError::requiresAuthentication())),
              QStringLiteral("requiresAuthentication"));
    // A standard exception is identified by its message, reduced by the same rules as the texts
    // above.
    EXPECT_EQ(analyticsType(std::make_exception_ptr(std::runtime_error("Connection refused: port 80"))),
              QStringLiteral("Connection_refused_port_80"));
    // Cancellation is reported under its type name.
    EXPECT_EQ(analyticsType(std::make_exception_ptr(base::CancellationError())), QStringLiteral("CancellationError"));
}

TEST(GitOperationAnalyticsTest, ValueMappings) {
    EXPECT_EQ(analyticsConflictOperation(kelvane::ConflictOperation::cherryPick), AnalyticsConflictOperation::cherryPick);
    EXPECT_EQ(analyticsConflictOperation(kelvane::ConflictOperation::rebase), AnalyticsConflictOperation::rebase);
    // No operation maps to unknown rather than to an empty result, so callers always have a value
    // to send.
    EXPECT_EQ(analyticsConflictOperation(std::nullopt), AnalyticsConflictOperation::unknown);
    EXPECT_EQ(analyticsDiffMode(true), AnalyticsDiffMode::split);
    EXPECT_EQ(analyticsDiffMode(false), AnalyticsDiffMode::unified);

    // The same conflicted file gives two answers: conflict when wrapped as unstaged, but staged
    // when wrapped as staged. The conflict is therefore looked at only on the unstaged side.
    const WorkingTreeFile conflicted("c.txt", GitChangeType::conflicted(), GitChangeType::conflicted());
    EXPECT_EQ(analyticsSelectionArea(GitFile::unstaged(conflicted)), AnalyticsFileSelectionArea::conflict);
    EXPECT_EQ(analyticsSelectionArea(GitFile::staged(conflicted)), AnalyticsFileSelectionArea::staged);
    // The second change is nullopt here, yet the area is still unstaged: the GitFile wrapper
    // decides, and a missing change is no obstacle.
    const WorkingTreeFile stagedOnly("s.txt", GitChangeType::added(), std::nullopt);
    EXPECT_EQ(analyticsSelectionArea(GitFile::unstaged(stagedOnly)), AnalyticsFileSelectionArea::unstaged);
    EXPECT_EQ(analyticsSelectionArea(GitFile::committed(kelvane::CommittedFile("x", GitChangeType::deleted()))),
              AnalyticsFileSelectionArea::commit);
}

}  // namespace git_operation_analytics_tests
