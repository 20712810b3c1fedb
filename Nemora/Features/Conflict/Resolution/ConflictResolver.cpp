/*
 * Passes a resolution request on to the service and keeps a loading flag raised while it runs. The
 * coroutine raises the flag, awaits the service's task, lowers the flag and then hands on the
 * output or the failure.
 */
#include "Features/Conflict/Resolution/ConflictResolver.h"

#include "Core/Services/Authentication/SupabaseTokenProvider.h"
#include "Core/Utilities/Observable.h"

#include <QPointer>

namespace nemora {

ConflictResolver::ConflictResolver(std::shared_ptr<SupabaseTokenProvider> tokenProvider, QObject* parent)
    : ConflictResolver(std::make_unique<ConflictResolutionService>(tokenProvider ? std::move(tokenProvider)
                                                                                 : SupabaseTokenProvider::shared()),
                       parent) {}

ConflictResolver::ConflictResolver(std::unique_ptr<ConflictResolutionService> service, QObject* parent)
    : QObject(parent), service_(std::move(service)) {}

void ConflictResolver::setIsLoading(bool value) {
    // The signal goes out just when the value differs, so a second overlapping call does not
    // announce true again.
    if (assignIfChanged(isLoading_, value)) emit isLoadingChanged();
}

QCoro::Task<ConflictResolveOutput> ConflictResolver::resolve(ConflictPromptInput input,
                                                             std::optional<ParsedConflictDocument> document,
                                                             base::CancellationToken token) {
    setIsLoading(true);
    // The caller may delete the resolver during the await, so members are touched afterwards just
    // behind this pointer.
    QPointer<ConflictResolver> self(this);
    auto task = service_->resolve(std::move(input), std::move(document), std::move(token));
    std::optional<ConflictResolveOutput> output;
    std::exception_ptr failure;
    try {
        output = co_await std::move(task);
    } catch (...) {
        // Held back rather than left to propagate, so that the flag is lowered on failure too.
        failure = std::current_exception();
    }
    // The service's task needs neither the resolver nor the service; only the
    // flag does, and only while the resolver exists.
    if (self) setIsLoading(false);
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*output);
}

}  // namespace nemora
