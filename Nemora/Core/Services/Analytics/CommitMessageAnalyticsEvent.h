/*
 * Declares the commit-message event, whose factory signatures show what must be known at each
 * stage: the source and staged file count at the start, whether there is a body on success, and an
 * error identifier on failure. The constructor is private, so events come from these factories.
 */
#pragma once

#include "Core/Services/Analytics/AnalyticsEvent.h"
#include "Core/Services/Analytics/AnalyticsSource.h"

#include <QString>

#include <optional>

namespace nemora {

// Generated commit messages. Optional properties are left out when absent.
class CommitMessageAnalyticsEvent final : public AnalyticsEvent {
public:
    enum class Case { generationStarted, generationCompleted, generationFailed };

    static CommitMessageAnalyticsEvent generationStarted(AnalyticsSource source, qint64 stagedFileCount);
    // Pass nullopt when the time was not measured; 0 would be reported as a real duration.
    static CommitMessageAnalyticsEvent generationCompleted(std::optional<qint64> durationMS, bool hasBody);
    static CommitMessageAnalyticsEvent generationFailed(const QString& errorType);

    Case kind() const { return kind_; }
    QString name() const override;
    AnalyticsProperties properties() const override { return properties_; }

private:
    CommitMessageAnalyticsEvent(Case kind, AnalyticsProperties properties) : kind_(kind), properties_(std::move(properties)) {}

    Case kind_;
    AnalyticsProperties properties_;
};

}  // namespace nemora
