#include "Core/Services/Analytics/WorkspaceAnalyticsEvent.h"

namespace nemora {

WorkspaceAnalyticsEvent WorkspaceAnalyticsEvent::repoOpenStarted(AnalyticsSource source) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("source"), AnalyticsValue::string(rawValue(source)));
    return WorkspaceAnalyticsEvent(Case::repoOpenStarted, std::move(properties));
}

WorkspaceAnalyticsEvent WorkspaceAnalyticsEvent::repoOpened(std::optional<qint64> durationMS) {
    AnalyticsProperties properties;
    properties.setInt(QStringLiteral("duration_ms"), durationMS);
    return WorkspaceAnalyticsEvent(Case::repoOpened, std::move(properties));
}

WorkspaceAnalyticsEvent WorkspaceAnalyticsEvent::repoOpenFailed(const QString& errorType) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("error_type"), AnalyticsValue::string(errorType));
    return WorkspaceAnalyticsEvent(Case::repoOpenFailed, std::move(properties));
}

WorkspaceAnalyticsEvent WorkspaceAnalyticsEvent::repoClosed(AnalyticsWorkspaceCloseReason reason) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("reason"), AnalyticsValue::string(rawValue(reason)));
    return WorkspaceAnalyticsEvent(Case::repoClosed, std::move(properties));
}

WorkspaceAnalyticsEvent WorkspaceAnalyticsEvent::repoCloned(std::optional<qint64> durationMS) {
    AnalyticsProperties properties;
    properties.setInt(QStringLiteral("duration_ms"), durationMS);
    return WorkspaceAnalyticsEvent(Case::repoCloned, std::move(properties));
}

WorkspaceAnalyticsEvent WorkspaceAnalyticsEvent::repoCloneFailed(const QString& errorType) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("error_type"), AnalyticsValue::string(errorType));
    return WorkspaceAnalyticsEvent(Case::repoCloneFailed, std::move(properties));
}

WorkspaceAnalyticsEvent WorkspaceAnalyticsEvent::workspaceRemoved(bool isCurrent) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("is_current"), AnalyticsValue::boolean(isCurrent));
    return WorkspaceAnalyticsEvent(Case::workspaceRemoved, std::move(properties));
}

WorkspaceAnalyticsEvent WorkspaceAnalyticsEvent::repoSwitched() {
    return WorkspaceAnalyticsEvent(Case::repoSwitched, {});
}

WorkspaceAnalyticsEvent WorkspaceAnalyticsEvent::terminalOpened() {
    return WorkspaceAnalyticsEvent(Case::terminalOpened, {});
}

QString WorkspaceAnalyticsEvent::name() const {
    switch (kind_) {
    case Case::repoOpenStarted: return QStringLiteral("repo_open_started");
    case Case::repoOpened: return QStringLiteral("repo_opened");
    case Case::repoOpenFailed: return QStringLiteral("repo_open_failed");
    case Case::repoClosed: return QStringLiteral("repo_closed");
    case Case::repoCloned: return QStringLiteral("repo_cloned");
    case Case::repoCloneFailed: return QStringLiteral("repo_clone_failed");
    case Case::workspaceRemoved: return QStringLiteral("workspace_removed");
    case Case::repoSwitched: return QStringLiteral("repo_switched");
    case Case::terminalOpened: return QStringLiteral("terminal_opened");
    }
    return {};
}

}  // namespace nemora
