/*
 * Builds the events that follow a git operation from the moment it stops on conflicts until it is
 * continued, skipped, aborted or completed. Each factory fills a property map and moves it into
 * the event with its case, which name() later maps to the reported name. Required values go in
 * through insert(), while optional counts go through setInt(), which writes nothing when the count
 * is absent. Except for deleteConflictResolved(), the factories all record the operation, so
 * events can be grouped by it.
 */
#include "Core/Services/Analytics/ConflictAnalyticsEvent.h"

namespace nemora {

// Only the total may be unknown: detected(merge, 3, nullopt) yields "operation" and a
// "conflicted_file_count" of 3, with no "total_file_count" key.
ConflictAnalyticsEvent ConflictAnalyticsEvent::detected(AnalyticsConflictOperation operation, qint64 conflictedFileCount, std::optional<qint64> totalFileCount) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("operation"), AnalyticsValue::string(rawValue(operation)));
    properties.insert(QStringLiteral("conflicted_file_count"), AnalyticsValue::integer(conflictedFileCount));
    properties.setInt(QStringLiteral("total_file_count"), totalFileCount);
    return ConflictAnalyticsEvent(Case::detected, std::move(properties));
}

ConflictAnalyticsEvent ConflictAnalyticsEvent::viewOpened(AnalyticsConflictOperation operation, std::optional<qint64> hunkCount, bool isLargeFile) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("operation"), AnalyticsValue::string(rawValue(operation)));
    // Left out when the hunks were not counted, which keeps an unknown count apart from a real 0.
    properties.setInt(QStringLiteral("hunk_count"), hunkCount);
    properties.insert(QStringLiteral("is_large_file"), AnalyticsValue::boolean(isLargeFile));
    return ConflictAnalyticsEvent(Case::viewOpened, std::move(properties));
}

// Carries the same operation and optional hunk count as viewOpened(), but not whether the file is
// large.
ConflictAnalyticsEvent ConflictAnalyticsEvent::fileSelected(AnalyticsConflictOperation operation, std::optional<qint64> hunkCount) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("operation"), AnalyticsValue::string(rawValue(operation)));
    properties.setInt(QStringLiteral("hunk_count"), hunkCount);
    return ConflictAnalyticsEvent(Case::fileSelected, std::move(properties));
}

// The two counts are independent, so either can be missing without affecting the other.
ConflictAnalyticsEvent ConflictAnalyticsEvent::resolutionSaved(AnalyticsConflictOperation operation, std::optional<qint64> hunkCount, std::optional<qint64> fileCount) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("operation"), AnalyticsValue::string(rawValue(operation)));
    properties.setInt(QStringLiteral("hunk_count"), hunkCount);
    properties.setInt(QStringLiteral("file_count"), fileCount);
    return ConflictAnalyticsEvent(Case::resolutionSaved, std::move(properties));
}

// The one factory here that takes no operation, so this event cannot be grouped by merge, rebase
// and so on. The choice is stored as its raw text, for example "keep_base" for keepBase.
ConflictAnalyticsEvent ConflictAnalyticsEvent::deleteConflictResolved(AnalyticsConflictResolutionChoice choice) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("choice"), AnalyticsValue::string(rawValue(choice)));
    return ConflictAnalyticsEvent(Case::deleteConflictResolved, std::move(properties));
}

// The click and its outcome are separate events; continueCompleted() and continueFailed() report
// how it ended, under the same "operation" key.
ConflictAnalyticsEvent ConflictAnalyticsEvent::continueClicked(AnalyticsConflictOperation operation) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("operation"), AnalyticsValue::string(rawValue(operation)));
    return ConflictAnalyticsEvent(Case::continueClicked, std::move(properties));
}

ConflictAnalyticsEvent ConflictAnalyticsEvent::continueCompleted(AnalyticsConflictOperation operation) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("operation"), AnalyticsValue::string(rawValue(operation)));
    return ConflictAnalyticsEvent(Case::continueCompleted, std::move(properties));
}

// Stores the error text unchanged. The short form comes from analyticsType(), which the caller has
// to apply beforehand if it wants one.
ConflictAnalyticsEvent ConflictAnalyticsEvent::continueFailed(AnalyticsConflictOperation operation, const QString& errorType) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("operation"), AnalyticsValue::string(rawValue(operation)));
    properties.insert(QStringLiteral("error_type"), AnalyticsValue::string(errorType));
    return ConflictAnalyticsEvent(Case::continueFailed, std::move(properties));
}

// Skipping follows the same pattern as continuing: a click event, then one for success or failure.
ConflictAnalyticsEvent ConflictAnalyticsEvent::skipClicked(AnalyticsConflictOperation operation) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("operation"), AnalyticsValue::string(rawValue(operation)));
    return ConflictAnalyticsEvent(Case::skipClicked, std::move(properties));
}

ConflictAnalyticsEvent ConflictAnalyticsEvent::skipCompleted(AnalyticsConflictOperation operation) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("operation"), AnalyticsValue::string(rawValue(operation)));
    return ConflictAnalyticsEvent(Case::skipCompleted, std::move(properties));
}

// Uses the same keys as continueFailed(), so the two failures differ only in the event name.
ConflictAnalyticsEvent ConflictAnalyticsEvent::skipFailed(AnalyticsConflictOperation operation, const QString& errorType) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("operation"), AnalyticsValue::string(rawValue(operation)));
    properties.insert(QStringLiteral("error_type"), AnalyticsValue::string(errorType));
    return ConflictAnalyticsEvent(Case::skipFailed, std::move(properties));
}

// Unlike continue and skip, abort has no failure event in this class, so a click may be left
// without a matching outcome.
ConflictAnalyticsEvent ConflictAnalyticsEvent::abortClicked(AnalyticsConflictOperation operation) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("operation"), AnalyticsValue::string(rawValue(operation)));
    return ConflictAnalyticsEvent(Case::abortClicked, std::move(properties));
}

ConflictAnalyticsEvent ConflictAnalyticsEvent::aborted(AnalyticsConflictOperation operation) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("operation"), AnalyticsValue::string(rawValue(operation)));
    return ConflictAnalyticsEvent(Case::aborted, std::move(properties));
}

// A separate case from continueCompleted(), although both carry just the operation, so the
// reported name is what tells them apart.
ConflictAnalyticsEvent ConflictAnalyticsEvent::completed(AnalyticsConflictOperation operation) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("operation"), AnalyticsValue::string(rawValue(operation)));
    return ConflictAnalyticsEvent(Case::completed, std::move(properties));
}

// The hunk count is required here, unlike in viewOpened(), so "hunk_count" is present even when it
// is 0. The file extension is stored as passed, and an empty one still creates the key.
ConflictAnalyticsEvent ConflictAnalyticsEvent::aiResolveRequested(AnalyticsConflictOperation operation, qint64 hunkCount, const QString& fileExtension) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("operation"), AnalyticsValue::string(rawValue(operation)));
    properties.insert(QStringLiteral("hunk_count"), AnalyticsValue::integer(hunkCount));
    properties.insert(QStringLiteral("file_extension"), AnalyticsValue::string(fileExtension));
    return ConflictAnalyticsEvent(Case::aiResolveRequested, std::move(properties));
}

// Nothing is calculated or compared here, so the caller must pass figures that agree: with 4 hunks
// of which 3 were resolved, it has to pass false for allResolved itself.
ConflictAnalyticsEvent ConflictAnalyticsEvent::aiResolveCompleted(AnalyticsConflictOperation operation, qint64 hunkCount, qint64 resolvedCount, double avgConfidence, qint64 lowConfidenceCount, bool allResolved, const QString& fileExtension) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("operation"), AnalyticsValue::string(rawValue(operation)));
    properties.insert(QStringLiteral("hunk_count"), AnalyticsValue::integer(hunkCount));
    properties.insert(QStringLiteral("resolved_count"), AnalyticsValue::integer(resolvedCount));
    // Stored as a real, so an average of exactly 1 keeps its type and appears as 1.0 in the
    // breadcrumb.
    properties.insert(QStringLiteral("avg_confidence"), AnalyticsValue::real(avgConfidence));
    properties.insert(QStringLiteral("low_confidence_count"), AnalyticsValue::integer(lowConfidenceCount));
    properties.insert(QStringLiteral("all_resolved"), AnalyticsValue::boolean(allResolved));
    properties.insert(QStringLiteral("file_extension"), AnalyticsValue::string(fileExtension));
    return ConflictAnalyticsEvent(Case::aiResolveCompleted, std::move(properties));
}

// Carries neither hunk count nor file extension, so a failure cannot be broken down by those two
// values.
ConflictAnalyticsEvent ConflictAnalyticsEvent::aiResolveFailed(AnalyticsConflictOperation operation, const QString& errorType) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("operation"), AnalyticsValue::string(rawValue(operation)));
    properties.insert(QStringLiteral("error_type"), AnalyticsValue::string(errorType));
    return ConflictAnalyticsEvent(Case::aiResolveFailed, std::move(properties));
}

// The names are fixed texts and do not follow from the enumerators: deleteConflictResolved is
// reported without the "conflict_" prefix the others share. Changing a text here changes the name
// under which later events are reported.
QString ConflictAnalyticsEvent::name() const {
    switch (kind_) {
    case Case::detected: return QStringLiteral("conflict_detected");
    case Case::viewOpened: return QStringLiteral("conflict_view_opened");
    case Case::fileSelected: return QStringLiteral("conflict_file_selected");
    case Case::resolutionSaved: return QStringLiteral("conflict_resolution_saved");
    case Case::deleteConflictResolved: return QStringLiteral("delete_conflict_resolved");
    case Case::continueClicked: return QStringLiteral("conflict_continue_clicked");
    case Case::continueCompleted: return QStringLiteral("conflict_continue_completed");
    case Case::continueFailed: return QStringLiteral("conflict_continue_failed");
    case Case::skipClicked: return QStringLiteral("conflict_skip_clicked");
    case Case::skipCompleted: return QStringLiteral("conflict_skip_completed");
    case Case::skipFailed: return QStringLiteral("conflict_skip_failed");
    case Case::abortClicked: return QStringLiteral("conflict_abort_clicked");
    case Case::aborted: return QStringLiteral("conflict_aborted");
    case Case::completed: return QStringLiteral("conflict_completed");
    case Case::aiResolveRequested: return QStringLiteral("conflict_ai_resolve_requested");
    case Case::aiResolveCompleted: return QStringLiteral("conflict_ai_resolve_completed");
    case Case::aiResolveFailed: return QStringLiteral("conflict_ai_resolve_failed");
    }
    // Reached only for a value outside the enumeration. With no default branch above, a compiler
    // can point out a case that was added without a name.
    return {};
}

}  // namespace nemora
