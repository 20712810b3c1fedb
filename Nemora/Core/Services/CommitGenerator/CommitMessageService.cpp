/*
 * Turns a diff and its context into a commit message through one backend call. The public method
 * builds both texts at once, then hands them with shared ownership of the session and the service
 * to a coroutine, which freshens the session, sends the request and trims the answer. Failures of
 * either step are sorted into "sign in again" or passed on unchanged.
 */
#include "Core/Services/CommitGenerator/CommitMessageService.h"

#include "Core/Services/Authentication/SupabaseSessionInvalidation.h"
#include "Core/Services/Authentication/SupabaseTokenProvider.h"
#include "Core/Services/Backend/BackendErrorClassification.h"
#include "Core/Services/Backend/GenerateCommitMessageResponse.h"
#include "Core/Services/Backend/LanguageModelBackendError.h"
#include "Core/Services/Backend/OstrelRequest.h"
#include "Core/Services/Backend/OstrelServiceFactory.h"
#include "Core/Services/CommitGenerator/CommitMessageGenerationError.h"
#include "Core/Services/CommitGenerator/CommitPromptBuilder.h"
#include "Core/Utilities/BlockingCall.h"
#include "Core/Utilities/BundleExtensions.h"

namespace nemora {

namespace {

// Takes everything it needs by value, so the service may go away meanwhile.
QCoro::Task<CommitMessage> requestMessage(std::shared_ptr<SupabaseTokenProvider> tokenProvider,
                                          std::shared_ptr<wirehaul::Network::Service> service,
                                          GenerateCommitMessageBody body, base::CancellationToken token) {
    // Tested before the session is touched, so an unconfigured backend fails without a token
    // refresh.
    if (!service) throw LanguageModelBackendError::notConfigured();
    token.throwIfCancelled();

    std::exception_ptr failure;
    try {
        // Must finish before the request, which takes its bearer token from this same provider.
        co_await tokenProvider->ensureFresh();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A refresh failure means signing in again only if it ends the session; others, which may
        // be temporary, keep their own type for the caller.
        if (invalidatesSupabaseSession(failure)) throw CommitMessageGenerationError::authenticationRequired();
        std::rethrow_exception(failure);
    }

    // The lambda owns the body and its own copies of the service pointer and the token, so the
    // call relies on nothing in the CommitMessageService. The token goes to the wrapper and to the
    // request alike.
    auto call = runBlocking(token, [service, body = std::move(body), token] {
        return service->request<GenerateCommitMessageResponse>(OstrelRequest::generateCommitMessage(body), false,
                                                               token);
    });
    std::optional<GenerateCommitMessageResponse> answer;
    try {
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The session can pass the refresh and still be turned down by the backend, so the answer
        // gets its own test, with a different classifier from the one above.
        if (isSupabaseAuthRejection(failure)) throw CommitMessageGenerationError::authenticationRequired();
        std::rethrow_exception(failure);
    }
    // An absent body becomes an empty string, as does one of white space only; "Fix typo\n"
    // becomes "Fix typo".
    co_return CommitMessage{QString::fromStdString(answer->message).trimmed(),
                            QString::fromStdString(answer->body.value_or(std::string())).trimmed()};
}

}  // namespace

// The service's initializer reads the member, not the parameter, which has been moved from by
// then. That relies on tokenProvider_ being declared before service_ in the class.
CommitMessageService::CommitMessageService(std::shared_ptr<SupabaseTokenProvider> tokenProvider,
                                           const APIConfig& config, wirehaul::RetryPolicy::Sleeper sleeper)
    : tokenProvider_(std::move(tokenProvider)),
      service_(OstrelServiceFactory::makeFunctionService(
          tokenProvider_, {OstrelServiceFactory::makeRetryPolicy(std::move(sleeper))}, config)) {}

// If the bundled text cannot be had, the result is just the line feeds and the verbosity line,
// with no error.
QString CommitMessageService::systemText(int verbosity) {
    return bundleText(QStringLiteral("CommitInstructions")).value_or(QString()) + QStringLiteral("\n\n") +
           CommitPromptBuilder::verbosityInstruction(verbosity);
}

QCoro::Task<CommitMessage> CommitMessageService::generate(const QString& diff, const std::optional<QString>& branch,
                                                          const QStringList& recentMessages, int verbosity,
                                                          base::CancellationToken token) {
    // This method is not a coroutine: the reference parameters are turned into owned strings
    // before it returns, so the caller's diff, branch and messages need not outlive the call.
    GenerateCommitMessageBody body{systemText(verbosity).toStdString(),
                                   CommitPromptBuilder::buildPrompt(diff, branch, recentMessages).toStdString()};
    return requestMessage(tokenProvider_, service_, std::move(body), std::move(token));
}

}  // namespace nemora
