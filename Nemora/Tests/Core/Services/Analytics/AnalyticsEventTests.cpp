/*
 * Pins the exact names and properties that analytics events send, so a renamed key, a changed
 * spelling or an extra property fails a test. Events are built through static factories such as
 * AppAnalyticsEvent::launched(), and expectEvent compares them with a literal name and property
 * map. The conflict events are checked from two parallel arrays, the others one call at a time.
 * The last test turns to what the events are built from: the text of enum values, the setters of
 * AnalyticsProperties and the equality of AnalyticsValue. The tests share no state, so they can
 * run in any order.
 */
#include "Core/Services/Analytics/AccountAnalyticsEvent.h"
#include "Core/Services/Analytics/AppAnalyticsEvent.h"
#include "Core/Services/Analytics/CommitMessageAnalyticsEvent.h"
#include "Core/Services/Analytics/ConflictAnalyticsEvent.h"
#include "Core/Services/Analytics/NoopObservabilityReporter.h"
#include "Core/Services/Analytics/SettingsAnalyticsEvent.h"
#include "Core/Services/Analytics/WorkingTreeAnalyticsEvent.h"
#include "Core/Services/Analytics/WorkspaceAnalyticsEvent.h"

#include <gtest/gtest.h>

namespace analytics_event_tests {

using namespace nemora;

namespace {

using Expected = std::pair<const char*, AnalyticsProperties>;

// Together with i and b below, fixes the kind of each expected value as well as its content. The
// kind counts in comparisons: the last test expects integer 1 and real 1.0 to differ.
AnalyticsValue s(const char* text) {
    return AnalyticsValue::string(QString::fromUtf8(text));
}
AnalyticsValue i(qint64 value) {
    return AnalyticsValue::integer(value);
}
AnalyticsValue b(bool value) {
    return AnalyticsValue::boolean(value);
}

// Compares the whole property map, so an extra property fails just as a missing one does. Both
// checks are EXPECT, so a wrong name does not hide a wrong map. Failures are reported at the lines
// in here rather than at the caller, and the message of the second check therefore carries the
// expected name and the actual keys.
void expectEvent(const AnalyticsEvent& event, const Expected& expected) {
    EXPECT_EQ(event.name(), QString::fromLatin1(expected.first));
    EXPECT_EQ(event.properties(), expected.second) << expected.first << " has " << event.properties().keys().join(",").toStdString();
}

using Conflict = ConflictAnalyticsEvent;
using Op = AnalyticsConflictOperation;

}  // namespace

TEST(AnalyticsEventTest, AccountAppAndCommitMessageEvents) {
    // Enum arguments go out in snake_case, not in their C++ spelling: dragAndDrop must arrive as
    // "drag_and_drop".
    expectEvent(AccountAnalyticsEvent::signInStarted(AnalyticsSource::dragAndDrop),
                {"auth_sign_in_started", {{"source", s("drag_and_drop")}}});
    expectEvent(AccountAnalyticsEvent::signInFailed("timeout"), {"auth_sign_in_failed", {{"error_type", s("timeout")}}});
    // An empty map is a real expectation here: the event must carry no properties at all.
    expectEvent(AccountAnalyticsEvent::signInCompleted(), {"auth_sign_in_completed", {}});
    expectEvent(AccountAnalyticsEvent::signedOut(), {"auth_signed_out", {}});

    expectEvent(AppAnalyticsEvent::launched(), {"app_launched", {}});
    expectEvent(AppAnalyticsEvent::becameActive(), {"app_became_active", {}});
    expectEvent(AppAnalyticsEvent::resignedActive(), {"app_resigned_active", {}});
    expectEvent(AppAnalyticsEvent::firstRunWelcomeShown(), {"first_run_welcome_shown", {}});
    expectEvent(AppAnalyticsEvent::firstRunWelcomeDismissed(), {"first_run_welcome_dismissed", {}});

    expectEvent(CommitMessageAnalyticsEvent::generationStarted(AnalyticsSource::keyboardShortcut, 4),
                {"commit_message_generation_started", {{"source", s("keyboard_shortcut")}, {"staged_file_count", i(4)}}});
    // The pair of generationCompleted checks separates absent from false. With 1200 and true both
    // keys appear; with nullopt and false, duration_ms is left out while has_body stays, holding
    // false.
    expectEvent(CommitMessageAnalyticsEvent::generationCompleted(1200, true),
                {"commit_message_generation_completed", {{"duration_ms", i(1200)}, {"has_body", b(true)}}});
    expectEvent(CommitMessageAnalyticsEvent::generationCompleted(std::nullopt, false),
                {"commit_message_generation_completed", {{"has_body", b(false)}}});
    expectEvent(CommitMessageAnalyticsEvent::generationFailed("network"),
                {"commit_message_generation_failed", {{"error_type", s("network")}}});
}

TEST(AnalyticsEventTest, ConflictEvents) {
    // Row n holds the expected result for events[n] below, so a row added, moved or removed in one
    // array needs the same change in the other. The event name cannot serve as a key, because it
    // repeats where one factory is called with different arguments, as with the two
    // conflict_detected rows.
    const Expected table[] = {
        {"conflict_detected", {{"operation", s("cherry_pick")}, {"conflicted_file_count", i(2)}, {"total_file_count", i(9)}}},
        {"conflict_detected", {{"operation", s("merge")}, {"conflicted_file_count", i(1)}}},
        {"conflict_view_opened", {{"operation", s("rebase")}, {"hunk_count", i(3)}, {"is_large_file", b(false)}}},
        {"conflict_view_opened", {{"operation", s("rebase")}, {"is_large_file", b(true)}}},
        {"conflict_file_selected", {{"operation", s("revert")}}},
        {"conflict_resolution_saved", {{"operation", s("stash")}}},
        {"conflict_resolution_saved", {{"operation", s("merge")}, {"hunk_count", i(2)}, {"file_count", i(1)}}},
        {"delete_conflict_resolved", {{"choice", s("keep_base")}}},
        {"conflict_continue_clicked", {{"operation", s("merge")}}},
        {"conflict_continue_completed", {{"operation", s("merge")}}},
        {"conflict_continue_failed", {{"operation", s("merge")}, {"error_type", s("x")}}},
        {"conflict_skip_clicked", {{"operation", s("rebase")}}},
        {"conflict_skip_completed", {{"operation", s("rebase")}}},
        {"conflict_skip_failed", {{"operation", s("rebase")}, {"error_type", s("y")}}},
        {"conflict_abort_clicked", {{"operation", s("unknown")}}},
        {"conflict_aborted", {{"operation", s("unknown")}}},
        {"conflict_completed", {{"operation", s("merge")}}},
        {"conflict_ai_resolve_requested", {{"operation", s("merge")}, {"hunk_count", i(5)}, {"file_extension", s("rs")}}},
        {"conflict_ai_resolve_completed",
         {{"operation", s("merge")}, {"hunk_count", i(5)}, {"resolved_count", i(4)},
          {"avg_confidence", AnalyticsValue::real(0.75)}, {"low_confidence_count", i(1)}, {"all_resolved", b(false)},
          {"file_extension", s("cpp")}}},
        {"conflict_ai_resolve_failed", {{"operation", s("merge")}, {"error_type", s("z")}}},
    };
    // Differing numbers show which argument feeds which key: detected(cherryPick, 2, 9) must give
    // conflicted_file_count 2 and total_file_count 9. A nullopt argument drops its key, so
    // detected(merge, 1, nullopt) has no total_file_count. Op::unknown does not count as absent
    // and is sent as "unknown".
    const Conflict events[] = {
        Conflict::detected(Op::cherryPick, 2, 9),
        Conflict::detected(Op::merge, 1, std::nullopt),
        Conflict::viewOpened(Op::rebase, 3, false),
        Conflict::viewOpened(Op::rebase, std::nullopt, true),
        Conflict::fileSelected(Op::revert, std::nullopt),
        Conflict::resolutionSaved(Op::stash, std::nullopt, std::nullopt),
        Conflict::resolutionSaved(Op::merge, 2, 1),
        Conflict::deleteConflictResolved(AnalyticsConflictResolutionChoice::keepBase),
        Conflict::continueClicked(Op::merge),
        Conflict::continueCompleted(Op::merge),
        Conflict::continueFailed(Op::merge, "x"),
        Conflict::skipClicked(Op::rebase),
        Conflict::skipCompleted(Op::rebase),
        Conflict::skipFailed(Op::rebase, "y"),
        Conflict::abortClicked(Op::unknown),
        Conflict::aborted(Op::unknown),
        Conflict::completed(Op::merge),
        Conflict::aiResolveRequested(Op::merge, 5, "rs"),
        Conflict::aiResolveCompleted(Op::merge, 5, 4, 0.75, 1, false, "cpp"),
        Conflict::aiResolveFailed(Op::merge, "z"),
    };
    // Stops the build when the arrays differ in length; otherwise the loop could read past the end
    // of table or leave its last rows unchecked. Only the sizes are compared, so rows in a
    // different order surface as mismatches in the loop.
    static_assert(std::size(table) == std::size(events));
    for (std::size_t n = 0; n < std::size(events); ++n) expectEvent(events[n], table[n]);
}

TEST(AnalyticsEventTest, SettingsEvents) {
    using E = SettingsAnalyticsEvent;
    expectEvent(E::opened(AnalyticsSource::menu), {"settings_opened", {{"source", s("menu")}}});
    expectEvent(E::sectionViewed(AnalyticsSettingsSection::updates), {"settings_section_viewed", {{"section", s("updates")}}});
    // Text settings keep the spelling and case they are given, here "dark" and further down
    // "FF9F1B".
    expectEvent(E::appearanceChanged("dark"), {"appearance_changed", {{"value", s("dark")}}});
    // The key carries the unit, and 300 goes in and comes out as 300, so the caller must already
    // pass seconds.
    expectEvent(E::autoFetchIntervalChanged(300), {"auto_fetch_interval_changed", {{"seconds", i(300)}}});
    expectEvent(E::commitLimitChanged(1000), {"commit_limit_changed", {{"limit", i(1000)}}});
    expectEvent(E::commitVerbosityChanged(3), {"commit_verbosity_changed", {{"level", i(3)}}});
    expectEvent(E::showButtonTitlesChanged(false), {"show_button_titles_changed", {{"enabled", b(false)}}});
    expectEvent(E::showShortcutHintsChanged(true), {"show_shortcut_hints_changed", {{"enabled", b(true)}}});
    expectEvent(E::showAuthorAvatarsChanged(true), {"show_author_avatars_changed", {{"enabled", b(true)}}});
    expectEvent(E::accentColorChanged("FF9F1B"), {"accent_color_changed", {{"value", s("FF9F1B")}}});
    expectEvent(E::externalEditorChanged(QStringLiteral("Kate")), {"external_editor_changed", {{"name", s("Kate")}}});
    // Without an editor the event is still sent, but the name key is left out rather than filled
    // with an empty text.
    expectEvent(E::externalEditorChanged(std::nullopt), {"external_editor_changed", {}});
    expectEvent(E::autoUpdateCheckChanged(false), {"auto_update_check_changed", {{"enabled", b(false)}}});
    expectEvent(E::reduceGlassChanged(true), {"reduce_glass_changed", {{"enabled", b(true)}}});
}

TEST(AnalyticsEventTest, WorkingTreeAndWorkspaceEvents) {
    using W = WorkingTreeAnalyticsEvent;
    using Area = AnalyticsFileSelectionArea;
    expectEvent(W::dirtyChanged(true), {"working_tree_dirty_changed", {{"has_changes", b(true)}}});
    // The counts 1 and 2 differ on purpose of the check: swapping the staged and unstaged
    // arguments would fail it. The false flag is still sent as is_conflict.
    expectEvent(W::viewOpened(1, 2, false), {"working_tree_opened",
                                            {{"staged_file_count", i(1)}, {"unstaged_file_count", i(2)}, {"is_conflict", b(false)}}});
    expectEvent(W::fileSelected(Area::workingTree), {"file_selected", {{"area", s("working_tree")}}});
    expectEvent(W::diffOpened(Area::staged, AnalyticsDiffMode::split), {"diff_opened", {{"area", s("staged")}, {"mode", s("split")}}});
    // Area and mode are separate enums that end up in separate keys, and diffClosed uses the same
    // two keys as diffOpened.
    expectEvent(W::diffClosed(Area::commit, AnalyticsDiffMode::unified), {"diff_closed", {{"area", s("commit")}, {"mode", s("unified")}}});
    expectEvent(W::diffRenderFailed("e"), {"diff_render_failed", {{"error_type", s("e")}}});
    expectEvent(W::diffModeChanged(AnalyticsDiffMode::split), {"diff_mode_changed", {{"mode", s("split")}}});
    expectEvent(W::externalEditorOpened(3), {"external_editor_opened", {{"file_count", i(3)}}});
    expectEvent(W::finderReveal(1), {"finder_reveal", {{"file_count", i(1)}}});

    using R = WorkspaceAnalyticsEvent;
    expectEvent(R::repoOpenStarted(AnalyticsSource::welcome), {"repo_open_started", {{"source", s("welcome")}}});
    expectEvent(R::repoOpened(250), {"repo_opened", {{"duration_ms", i(250)}}});
    // An unknown duration leaves a bare repo_opened event. No zero is sent in its place, so a
    // missing measurement cannot be mistaken for a very fast one.
    expectEvent(R::repoOpened(std::nullopt), {"repo_opened", {}});
    // Error types pass through untouched, so "notARepository" keeps its camel case, unlike enum
    // values such as signOut, which becomes "sign_out" in the next check.
    expectEvent(R::repoOpenFailed("notARepository"), {"repo_open_failed", {{"error_type", s("notARepository")}}});
    expectEvent(R::repoClosed(AnalyticsWorkspaceCloseReason::signOut), {"repo_closed", {{"reason", s("sign_out")}}});
    expectEvent(R::repoCloned(std::nullopt), {"repo_cloned", {}});
    expectEvent(R::repoCloneFailed("cloneFailed"), {"repo_clone_failed", {{"error_type", s("cloneFailed")}}});
    expectEvent(R::workspaceRemoved(true), {"workspace_removed", {{"is_current", b(true)}}});
    expectEvent(R::repoSwitched(), {"repo_switched", {}});
    expectEvent(R::terminalOpened(), {"terminal_opened", {}});
}

TEST(AnalyticsEventTest, ValueVocabulary) {
    // Samples several enums for the text they are sent as. Names of more than one word matter
    // most, since their text differs from the C++ spelling: appLaunch gives "app_launch".
    const std::pair<QString, QString> raw[] = {
        {rawValue(AnalyticsSource::appLaunch), "app_launch"},
        {rawValue(AnalyticsSource::contextMenu), "context_menu"},
        {rawValue(AnalyticsSource::unknown), "unknown"},
        {rawValue(AnalyticsConflictOperation::cherryPick), "cherry_pick"},
        {rawValue(AnalyticsConflictResolutionChoice::deleteFile), "delete_file"},
        {rawValue(AnalyticsFileSelectionArea::workingTree), "working_tree"},
        {rawValue(AnalyticsSettingsSection::account), "account"},
        {rawValue(AnalyticsWorkspaceCloseReason::signOut), "sign_out"},
    };
    for (const auto& [actual, expected] : raw) EXPECT_EQ(actual, expected);
    // The reverse lookup is case-sensitive: "button" finds its value, while "Button" gives nullopt
    // instead of a near match.
    EXPECT_EQ(fromRawValue<AnalyticsSource>("button"), AnalyticsSource::button);
    EXPECT_EQ(fromRawValue<AnalyticsSource>("Button"), std::nullopt);
    EXPECT_EQ(fromRawValue<AnalyticsSource>("settings"), AnalyticsSource::settings);
    // Adding or removing an AnalyticsSource value changes this count, so the number has to be
    // updated along with the enum.
    EXPECT_EQ(caseCount<AnalyticsSource>(), 12u);

    AnalyticsProperties properties;
    // Setting a string to nullopt adds no key, which is checked with contains below. The zero-like
    // value false, set under "flag", does create an entry.
    properties.setString("absent", std::nullopt);
    properties.setInt("count", 3);
    properties.setDouble("ratio", 0.5);
    properties.setBool("flag", false);
    EXPECT_FALSE(properties.contains("absent"));
    // primitiveValues unwraps the values into plain QVariants. The map has exactly three entries,
    // which confirms again that "absent" left no trace.
    EXPECT_EQ(properties.primitiveValues(),
              (QVariantMap{{"count", QVariant::fromValue<qint64>(3)}, {"ratio", 0.5}, {"flag", false}}));
    // Equal numbers of different kinds are not equal values, so an event that switched from
    // integer to real would fail its check.
    EXPECT_NE(AnalyticsValue::integer(1), AnalyticsValue::real(1.0));

    // Nothing is asserted about the reporter; these calls only have to compile and return,
    // including the one with no user ID.
    NoopObservabilityReporter reporter;
    reporter.track(AppAnalyticsEvent::launched());
    reporter.record("x", properties);
    reporter.setUserID(std::nullopt);
}

}  // namespace analytics_event_tests
