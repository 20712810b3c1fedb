/*
 * Wraps the commit-message service with a flag that observers can follow. A generation raises the
 * flag, awaits the service, lowers the flag and only then passes on the result or the error. The
 * generator may be destroyed during the wait, so the code after it touches members only under the
 * lifetime guard.
 */
#include "Core/Services/CommitGenerator/CommitMessageGenerator.h"

#include "Core/Services/Authentication/SupabaseTokenProvider.h"
#include "Core/Utilities/Observable.h"

#include "Core/Utilities/LifetimeGuard.h"

namespace nemora {

// A null provider is replaced by the shared one here, so the service gets a session source either
// way.
CommitMessageGenerator::CommitMessageGenerator(std::shared_ptr<SupabaseTokenProvider> tokenProvider, QObject* parent)
    : CommitMessageGenerator(
          std::make_unique<CommitMessageService>(tokenProvider ? std::move(tokenProvider)
                                                               : SupabaseTokenProvider::shared()),
          parent) {}

CommitMessageGenerator::CommitMessageGenerator(std::unique_ptr<CommitMessageService> commitMessageService,
                                               QObject* parent)
    : CommitMessageGeneratorProtocol(parent), commitMessageService_(std::move(commitMessageService)) {}

void CommitMessageGenerator::setIsResponding(bool value) {
    if (assignIfChanged(isResponding_, value)) emit isRespondingChanged();
}

QCoro::Task<CommitMessage> CommitMessageGenerator::generate(QString diff, std::optional<QString> branch,
                                                            QStringList recentMessages, int verbosity,
                                                            base::CancellationToken token) {
    setIsResponding(true);
    // Must be taken before the wait, while this object surely exists.
    LifetimeGuard guard(this);
    auto task = commitMessageService_->generate(diff, branch, recentMessages, verbosity, std::move(token));
    std::optional<CommitMessage> message;
    std::exception_ptr failure;
    try {
        message = co_await std::move(task);
    } catch (...) {
        // Held back rather than let through, so that the flag is lowered on failure and
        // cancellation too.
        failure = std::current_exception();
    }
    // The service does not need the generator while it runs; only the flag
    // does, and only while the generator exists.
    if (guard) setIsResponding(false);
    if (failure) std::rethrow_exception(failure);
    // With no failure recorded, the await has filled the message, so the dereference is valid.
    co_return std::move(*message);
}

}  // namespace nemora
