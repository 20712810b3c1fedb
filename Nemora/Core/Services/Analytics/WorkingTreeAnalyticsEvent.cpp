/*
 * Builds the events about the working tree view: its files, its diffs, and opening files outside
 * the app. Each factory packs its arguments into a new property bag and moves it, with the
 * matching case, into an event; name() derives the event name from that case alone. Enumerations
 * go in as text through rawValue, counts as integers and flags as booleans. The keys "area",
 * "mode" and "file_count" keep the same meaning across the events that share them.
 */
#include "Core/Services/Analytics/WorkingTreeAnalyticsEvent.h"

namespace nemora {

WorkingTreeAnalyticsEvent WorkingTreeAnalyticsEvent::dirtyChanged(bool hasChanges) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("has_changes"), AnalyticsValue::boolean(hasChanges));
    return WorkingTreeAnalyticsEvent(Case::dirtyChanged, std::move(properties));
}

// Both counts are required and zero is recorded like other numbers, so an empty tree still yields
// three properties.
WorkingTreeAnalyticsEvent WorkingTreeAnalyticsEvent::viewOpened(qint64 stagedFileCount, qint64 unstagedFileCount, bool isConflict) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("staged_file_count"), AnalyticsValue::integer(stagedFileCount));
    properties.insert(QStringLiteral("unstaged_file_count"), AnalyticsValue::integer(unstagedFileCount));
    properties.insert(QStringLiteral("is_conflict"), AnalyticsValue::boolean(isConflict));
    return WorkingTreeAnalyticsEvent(Case::viewOpened, std::move(properties));
}

// Carries the area but no file name or path.
WorkingTreeAnalyticsEvent WorkingTreeAnalyticsEvent::fileSelected(AnalyticsFileSelectionArea area) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("area"), AnalyticsValue::string(rawValue(area)));
    return WorkingTreeAnalyticsEvent(Case::fileSelected, std::move(properties));
}

WorkingTreeAnalyticsEvent WorkingTreeAnalyticsEvent::diffOpened(AnalyticsFileSelectionArea area, AnalyticsDiffMode mode) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("area"), AnalyticsValue::string(rawValue(area)));
    properties.insert(QStringLiteral("mode"), AnalyticsValue::string(rawValue(mode)));
    return WorkingTreeAnalyticsEvent(Case::diffOpened, std::move(properties));
}

// Uses the same keys as diffOpened, so openings and closings can be compared by area and mode.
WorkingTreeAnalyticsEvent WorkingTreeAnalyticsEvent::diffClosed(AnalyticsFileSelectionArea area, AnalyticsDiffMode mode) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("area"), AnalyticsValue::string(rawValue(area)));
    properties.insert(QStringLiteral("mode"), AnalyticsValue::string(rawValue(mode)));
    return WorkingTreeAnalyticsEvent(Case::diffClosed, std::move(properties));
}

// Has no area or mode, just the error type the caller supplies.
WorkingTreeAnalyticsEvent WorkingTreeAnalyticsEvent::diffRenderFailed(const QString& errorType) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("error_type"), AnalyticsValue::string(errorType));
    return WorkingTreeAnalyticsEvent(Case::diffRenderFailed, std::move(properties));
}

// Reports the mode passed in; the previous mode is not part of the event.
WorkingTreeAnalyticsEvent WorkingTreeAnalyticsEvent::diffModeChanged(AnalyticsDiffMode mode) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("mode"), AnalyticsValue::string(rawValue(mode)));
    return WorkingTreeAnalyticsEvent(Case::diffModeChanged, std::move(properties));
}

WorkingTreeAnalyticsEvent WorkingTreeAnalyticsEvent::externalEditorOpened(qint64 fileCount) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("file_count"), AnalyticsValue::integer(fileCount));
    return WorkingTreeAnalyticsEvent(Case::externalEditorOpened, std::move(properties));
}

// Same shape as externalEditorOpened; the event name tells them apart.
WorkingTreeAnalyticsEvent WorkingTreeAnalyticsEvent::finderReveal(qint64 fileCount) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("file_count"), AnalyticsValue::integer(fileCount));
    return WorkingTreeAnalyticsEvent(Case::finderReveal, std::move(properties));
}

QString WorkingTreeAnalyticsEvent::name() const {
    switch (kind_) {
    case Case::dirtyChanged: return QStringLiteral("working_tree_dirty_changed");
    // This text does not follow the case name: viewOpened is reported as working_tree_opened.
    case Case::viewOpened: return QStringLiteral("working_tree_opened");
    case Case::fileSelected: return QStringLiteral("file_selected");
    case Case::diffOpened: return QStringLiteral("diff_opened");
    case Case::diffClosed: return QStringLiteral("diff_closed");
    case Case::diffRenderFailed: return QStringLiteral("diff_render_failed");
    case Case::diffModeChanged: return QStringLiteral("diff_mode_changed");
    case Case::externalEditorOpened: return QStringLiteral("external_editor_opened");
    case Case::finderReveal: return QStringLiteral("finder_reveal");
    }
    // Needed because the switch has no default; a value outside the cases gives a null string.
    return {};
}

}  // namespace nemora
