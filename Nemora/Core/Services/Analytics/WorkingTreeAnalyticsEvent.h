#pragma once

#include "Core/Services/Analytics/AnalyticsEvent.h"
#include "Core/Services/Analytics/AnalyticsDiffMode.h"
#include "Core/Services/Analytics/AnalyticsFileSelectionArea.h"

#include <QString>

#include <optional>

namespace nemora {

// The working tree and the diff pane. Optional properties are left out when absent.
class WorkingTreeAnalyticsEvent final : public AnalyticsEvent {
public:
    enum class Case { dirtyChanged, viewOpened, fileSelected, diffOpened, diffClosed, diffRenderFailed, diffModeChanged, externalEditorOpened, finderReveal };

    static WorkingTreeAnalyticsEvent dirtyChanged(bool hasChanges);
    static WorkingTreeAnalyticsEvent viewOpened(qint64 stagedFileCount, qint64 unstagedFileCount, bool isConflict);
    static WorkingTreeAnalyticsEvent fileSelected(AnalyticsFileSelectionArea area);
    static WorkingTreeAnalyticsEvent diffOpened(AnalyticsFileSelectionArea area, AnalyticsDiffMode mode);
    static WorkingTreeAnalyticsEvent diffClosed(AnalyticsFileSelectionArea area, AnalyticsDiffMode mode);
    static WorkingTreeAnalyticsEvent diffRenderFailed(const QString& errorType);
    static WorkingTreeAnalyticsEvent diffModeChanged(AnalyticsDiffMode mode);
    static WorkingTreeAnalyticsEvent externalEditorOpened(qint64 fileCount);
    static WorkingTreeAnalyticsEvent finderReveal(qint64 fileCount);

    Case kind() const { return kind_; }
    QString name() const override;
    AnalyticsProperties properties() const override { return properties_; }

private:
    WorkingTreeAnalyticsEvent(Case kind, AnalyticsProperties properties) : kind_(kind), properties_(std::move(properties)) {}

    Case kind_;
    AnalyticsProperties properties_;
};

}  // namespace nemora
