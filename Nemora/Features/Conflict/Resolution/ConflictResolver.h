#pragma once

#include "Features/Conflict/Resolution/ConflictResolutionService.h"

#include <QObject>

#include <memory>

namespace nemora {

class SupabaseTokenProvider;

// The resolution service as the conflict flows hold it, telling whether a
// request runs. Lives on the GUI thread; one per batch of resolutions.
class ConflictResolver : public QObject {
    Q_OBJECT

public:
    // Over the given session, or the process's when none is given, and the
    // configured backend.
    explicit ConflictResolver(std::shared_ptr<SupabaseTokenProvider> tokenProvider = nullptr,
                              QObject* parent = nullptr);
    // Over a service built elsewhere (tests inject its transport).
    explicit ConflictResolver(std::unique_ptr<ConflictResolutionService> service, QObject* parent = nullptr);

    bool isLoading() const { return isLoading_; }

    // The service's resolve; isLoading is true from the call until it returns
    // or throws. Overlapping calls share the flag: the first to end clears it.
    QCoro::Task<ConflictResolveOutput> resolve(ConflictPromptInput input,
                                               std::optional<ParsedConflictDocument> document = std::nullopt,
                                               base::CancellationToken token = base::CancellationToken::none());

signals:
    void isLoadingChanged();

private:
    void setIsLoading(bool value);

    std::unique_ptr<ConflictResolutionService> service_;
    bool isLoading_ = false;
};

}  // namespace nemora
