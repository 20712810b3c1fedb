/*
 * Represents a git operation's progress as a case plus a property bag, both set by a static
 * factory and read back through accessors. The private constructor keeps callers from pairing a
 * case with properties that do not belong to it.
 */
#pragma once

#include "Core/Services/Analytics/AnalyticsEvent.h"
#include "Core/Services/Analytics/AnalyticsGitOperation.h"
#include "Core/Services/Analytics/AnalyticsGitOperationPrompt.h"
#include "Core/Services/Analytics/AnalyticsSource.h"

#include <QString>

#include <optional>

namespace nemora {

// A git operation started from the interface: its start, success, failure and prompts. Optional properties are left out when absent.
class GitOperationAnalyticsEvent final : public AnalyticsEvent {
public:
    enum class Case { started, completed, failed, promptShown };

    static GitOperationAnalyticsEvent started(AnalyticsGitOperation operation, AnalyticsSource source);
    // The duration is in milliseconds and comes before the item count; both have the same type, so
    // swapped arguments would still compile.
    static GitOperationAnalyticsEvent completed(AnalyticsGitOperation operation, std::optional<qint64> durationMS, std::optional<qint64> itemCount);
    static GitOperationAnalyticsEvent failed(AnalyticsGitOperation operation, const QString& errorType);
    static GitOperationAnalyticsEvent promptShown(AnalyticsGitOperationPrompt prompt, std::optional<AnalyticsGitOperation> operation);

    Case kind() const { return kind_; }
    QString name() const override;
    AnalyticsProperties properties() const override { return properties_; }

private:
    GitOperationAnalyticsEvent(Case kind, AnalyticsProperties properties) : kind_(kind), properties_(std::move(properties)) {}

    Case kind_;
    AnalyticsProperties properties_;
};

}  // namespace nemora
