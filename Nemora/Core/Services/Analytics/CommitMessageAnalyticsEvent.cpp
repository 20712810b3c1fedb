/*
 * Builds the events around generating a commit message: one for the start, then one for success or
 * failure. Each factory fills a property map and moves it into the event with its case; name()
 * later gives the reported name. No ID links a start to its outcome.
 */
#include "Core/Services/Analytics/CommitMessageAnalyticsEvent.h"

namespace nemora {

CommitMessageAnalyticsEvent CommitMessageAnalyticsEvent::generationStarted(AnalyticsSource source, qint64 stagedFileCount) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("source"), AnalyticsValue::string(rawValue(source)));
    properties.insert(QStringLiteral("staged_file_count"), AnalyticsValue::integer(stagedFileCount));
    return CommitMessageAnalyticsEvent(Case::generationStarted, std::move(properties));
}

// The duration may be unknown, in which case setInt() leaves "duration_ms" out instead of
// reporting 0. "has_body" is present either way, so false means a message without a body and not a
// missing answer.
CommitMessageAnalyticsEvent CommitMessageAnalyticsEvent::generationCompleted(std::optional<qint64> durationMS, bool hasBody) {
    AnalyticsProperties properties;
    properties.setInt(QStringLiteral("duration_ms"), durationMS);
    properties.insert(QStringLiteral("has_body"), AnalyticsValue::boolean(hasBody));
    return CommitMessageAnalyticsEvent(Case::generationCompleted, std::move(properties));
}

CommitMessageAnalyticsEvent CommitMessageAnalyticsEvent::generationFailed(const QString& errorType) {
    AnalyticsProperties properties;
    properties.insert(QStringLiteral("error_type"), AnalyticsValue::string(errorType));
    return CommitMessageAnalyticsEvent(Case::generationFailed, std::move(properties));
}

QString CommitMessageAnalyticsEvent::name() const {
    switch (kind_) {
    case Case::generationStarted: return QStringLiteral("commit_message_generation_started");
    case Case::generationCompleted: return QStringLiteral("commit_message_generation_completed");
    case Case::generationFailed: return QStringLiteral("commit_message_generation_failed");
    }
    // Not reached for the listed cases; it only gives the function a result for a value outside
    // the enumeration.
    return {};
}

}  // namespace nemora
