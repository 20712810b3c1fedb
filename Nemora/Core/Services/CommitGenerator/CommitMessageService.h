#pragma once

#include "Core/Services/Authentication/APIConfig.h"
#include "Core/Services/CommitGenerator/CommitMessage.h"
#include "Core/Utilities/Cancellation.h"

#include <wirehaul/Service/NetworkService.h>
#include <wirehaul/Service/RetryPolicy.h>

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace nemora {

class SupabaseTokenProvider;

// The client of the language-model backend's commit-message function.
// Lives on the GUI thread.
class CommitMessageService {
public:
    // Builds the backend's service from `config` with the backend retry
    // policy (its sleeper is for tests). Without a usable backend address
    // every call fails with LanguageModelBackendError::notConfigured.
    explicit CommitMessageService(std::shared_ptr<SupabaseTokenProvider> tokenProvider,
                                  const APIConfig& config = APIConfig::current(),
                                  wirehaul::RetryPolicy::Sleeper sleeper = {});

    // Freshens the session, sends the instructions and the prompt, and
    // returns the answer trimmed. A session that is gone or turned away
    // throws CommitMessageGenerationError::authenticationRequired; every
    // other failure passes through as it is. Cancelling `token` ends the call
    // with a cancellation.
    QCoro::Task<CommitMessage> generate(const QString& diff, const std::optional<QString>& branch,
                                        const QStringList& recentMessages, int verbosity,
                                        base::CancellationToken token = base::CancellationToken::none());

    const std::shared_ptr<SupabaseTokenProvider>& tokenProvider() const { return tokenProvider_; }
    // Null when the backend is not configured.
    const std::shared_ptr<wirehaul::Network::Service>& service() const { return service_; }

    // The bundled instructions, a blank line and the verbosity line.
    static QString systemText(int verbosity);

private:
    std::shared_ptr<SupabaseTokenProvider> tokenProvider_;
    std::shared_ptr<wirehaul::Network::Service> service_;
};

}  // namespace nemora
