#pragma once

#include "Core/Services/Analytics/AnalyticsEvent.h"
#include "Core/Services/Analytics/AnalyticsSource.h"
#include "Core/Services/Analytics/AnalyticsWorkspaceCloseReason.h"

#include <QString>

#include <optional>

namespace nemora {

// Opening, cloning and closing repositories. Optional properties are left out when absent.
class WorkspaceAnalyticsEvent final : public AnalyticsEvent {
public:
    enum class Case { repoOpenStarted, repoOpened, repoOpenFailed, repoClosed, repoCloned, repoCloneFailed, workspaceRemoved, repoSwitched, terminalOpened };

    static WorkspaceAnalyticsEvent repoOpenStarted(AnalyticsSource source);
    static WorkspaceAnalyticsEvent repoOpened(std::optional<qint64> durationMS);
    static WorkspaceAnalyticsEvent repoOpenFailed(const QString& errorType);
    static WorkspaceAnalyticsEvent repoClosed(AnalyticsWorkspaceCloseReason reason);
    static WorkspaceAnalyticsEvent repoCloned(std::optional<qint64> durationMS);
    static WorkspaceAnalyticsEvent repoCloneFailed(const QString& errorType);
    static WorkspaceAnalyticsEvent workspaceRemoved(bool isCurrent);
    static WorkspaceAnalyticsEvent repoSwitched();
    static WorkspaceAnalyticsEvent terminalOpened();

    Case kind() const { return kind_; }
    QString name() const override;
    AnalyticsProperties properties() const override { return properties_; }

private:
    WorkspaceAnalyticsEvent(Case kind, AnalyticsProperties properties) : kind_(kind), properties_(std::move(properties)) {}

    Case kind_;
    AnalyticsProperties properties_;
};

}  // namespace nemora
