/*
 * Describes one step in handling a conflict as an analytics event made of a case and a bag of
 * properties. The constructor is private, so callers build an event through a static factory,
 * whose parameters state which facts that step must supply and which may be missing. Code that
 * sees just the AnalyticsEvent base reads name() and properties(); kind() serves code that holds
 * the concrete type. No member function declared here changes an event after it is built.
 */
#pragma once

#include "Core/Services/Analytics/AnalyticsEvent.h"
#include "Core/Services/Analytics/AnalyticsConflictOperation.h"
#include "Core/Services/Analytics/AnalyticsConflictResolutionChoice.h"

#include <QString>

#include <optional>

namespace nemora {

// Conflict handling. Optional properties are left out when absent.
class ConflictAnalyticsEvent final : public AnalyticsEvent {
public:
    // The enum is scoped, which lets a case and the factory that makes it share a name, such as
    // Case::detected and detected().
    enum class Case { detected, viewOpened, fileSelected, resolutionSaved, deleteConflictResolved, continueClicked, continueCompleted, continueFailed, skipClicked, skipCompleted, skipFailed, abortClicked, aborted, completed, aiResolveRequested, aiResolveCompleted, aiResolveFailed };

    static ConflictAnalyticsEvent detected(AnalyticsConflictOperation operation, qint64 conflictedFileCount, std::optional<qint64> totalFileCount);
    static ConflictAnalyticsEvent viewOpened(AnalyticsConflictOperation operation, std::optional<qint64> hunkCount, bool isLargeFile);
    static ConflictAnalyticsEvent fileSelected(AnalyticsConflictOperation operation, std::optional<qint64> hunkCount);
    static ConflictAnalyticsEvent resolutionSaved(AnalyticsConflictOperation operation, std::optional<qint64> hunkCount, std::optional<qint64> fileCount);
    // Unlike the other factories, this one takes the resolution choice and no operation.
    static ConflictAnalyticsEvent deleteConflictResolved(AnalyticsConflictResolutionChoice choice);
    static ConflictAnalyticsEvent continueClicked(AnalyticsConflictOperation operation);
    static ConflictAnalyticsEvent continueCompleted(AnalyticsConflictOperation operation);
    static ConflictAnalyticsEvent continueFailed(AnalyticsConflictOperation operation, const QString& errorType);
    static ConflictAnalyticsEvent skipClicked(AnalyticsConflictOperation operation);
    static ConflictAnalyticsEvent skipCompleted(AnalyticsConflictOperation operation);
    static ConflictAnalyticsEvent skipFailed(AnalyticsConflictOperation operation, const QString& errorType);
    static ConflictAnalyticsEvent abortClicked(AnalyticsConflictOperation operation);
    static ConflictAnalyticsEvent aborted(AnalyticsConflictOperation operation);
    static ConflictAnalyticsEvent completed(AnalyticsConflictOperation operation);
    static ConflictAnalyticsEvent aiResolveRequested(AnalyticsConflictOperation operation, qint64 hunkCount, const QString& fileExtension);
    // Integer and double arguments convert implicitly into each other, so a swapped count and
    // confidence would still compile; keep to the declared order.
    static ConflictAnalyticsEvent aiResolveCompleted(AnalyticsConflictOperation operation, qint64 hunkCount, qint64 resolvedCount, double avgConfidence, qint64 lowConfidenceCount, bool allResolved, const QString& fileExtension);
    static ConflictAnalyticsEvent aiResolveFailed(AnalyticsConflictOperation operation, const QString& errorType);

    Case kind() const { return kind_; }
    QString name() const override;
    AnalyticsProperties properties() const override { return properties_; }

private:
    // Takes the bag by value and moves it into the member.
    ConflictAnalyticsEvent(Case kind, AnalyticsProperties properties) : kind_(kind), properties_(std::move(properties)) {}

    Case kind_;
    AnalyticsProperties properties_;
};

}  // namespace nemora
