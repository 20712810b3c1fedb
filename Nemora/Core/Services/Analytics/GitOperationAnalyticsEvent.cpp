/*
 * Builds the events that follow a git operation from start to success or failure, and the prompts
 * shown on the way. Each factory fills a fresh property bag under fixed keys, then moves it into
 * the event together with the matching case. name() later turns that case into the event's text,
 * so a case and its factory must stay paired.
 */
#include "Core/Services/Analytics/GitOperationAnalyticsEvent.h"

namespace nemora {

GitOperationAnalyticsEvent GitOperationAnalyticsEvent::started(AnalyticsGitOperation operation, AnalyticsSource source) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("operation"), AnalyticsValue::string(rawValue(operation)));
    properties.insert(QStringLiteral("source"), AnalyticsValue::string(rawValue(source)));
    return GitOperationAnalyticsEvent(Case::started, std::move(properties));
}

GitOperationAnalyticsEvent GitOperationAnalyticsEvent::completed(AnalyticsGitOperation operation, std::optional<qint64> durationMS, std::optional<qint64> itemCount) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("operation"), AnalyticsValue::string(rawValue(operation)));
    // The setInt calls take the optionals directly, while insert needs a ready AnalyticsValue.
    properties.setInt(QStringLiteral("duration_ms"), durationMS);
    properties.setInt(QStringLiteral("item_count"), itemCount);
    return GitOperationAnalyticsEvent(Case::completed, std::move(properties));
}

GitOperationAnalyticsEvent GitOperationAnalyticsEvent::failed(AnalyticsGitOperation operation, const QString& errorType) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("operation"), AnalyticsValue::string(rawValue(operation)));
    properties.insert(QStringLiteral("error_type"), AnalyticsValue::string(errorType));
    return GitOperationAnalyticsEvent(Case::failed, std::move(properties));
}

GitOperationAnalyticsEvent GitOperationAnalyticsEvent::promptShown(AnalyticsGitOperationPrompt prompt, std::optional<AnalyticsGitOperation> operation) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("prompt"), AnalyticsValue::string(rawValue(prompt)));
    // The operation must be tested before it is dereferenced; without one the bag holds just the
    // prompt.
    if (operation) properties.insert(QStringLiteral("operation"), AnalyticsValue::string(rawValue(*operation)));
    return GitOperationAnalyticsEvent(Case::promptShown, std::move(properties));
}

QString GitOperationAnalyticsEvent::name() const {
    switch (kind_) {
    case Case::started: return QStringLiteral("git_operation_started");
    case Case::completed: return QStringLiteral("git_operation_completed");
    case Case::failed: return QStringLiteral("git_operation_failed");
    case Case::promptShown: return QStringLiteral("git_operation_prompt_shown");
    }
    // A kind_ outside the four cases would give a null string.
    return {};
}

}  // namespace nemora
