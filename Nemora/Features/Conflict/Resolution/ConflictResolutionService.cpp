/*
 * Sends the conflict blocks to the language model backend and turns its answers into resolutions
 * tied to block ids. The coroutine behind resolve refreshes the session, calls the transport and
 * hands the reply to processedResolutions, which repairs the texts before it checks outside edits
 * against the document. A rejected session at either step becomes the same sign-in error, while
 * other failures keep their type. Cancellation is checked between these steps.
 */
#include "Features/Conflict/Resolution/ConflictResolutionService.h"

#include "Core/Services/Authentication/AccountBackendError.h"
#include "Core/Services/Authentication/SupabaseSessionInvalidation.h"
#include "Core/Services/Authentication/SupabaseTokenProvider.h"
#include "Core/Services/Backend/BackendErrorClassification.h"
#include "Core/Services/Backend/LanguageModelBackendError.h"
#include "Core/Services/Backend/OstrelRequest.h"
#include "Core/Services/Backend/OstrelServiceFactory.h"
#include "Core/Utilities/BlockingCall.h"
#include "Core/Utilities/BundleExtensions.h"
#include "Features/Conflict/Prompt/ConflictPromptBuilder.h"
#include "Features/Conflict/Resolution/ConflictResolutionApplier.h"
#include "Features/Conflict/Resolution/ConflictResolutionError.h"
#include "Features/Conflict/Resolution/ConflictResolutionLog.h"
#include "Features/Conflict/Resolution/ConflictResolutionPostProcessing.h"

#include <wirehaul/Service/NetworkService.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace nemora {

namespace {

QCoro::Task<ResolveConflictsResponse> sendRequest(std::shared_ptr<wirehaul::Network::Service> service,
                                                  ResolveConflictsBody body, base::CancellationToken token) {
    // The check is made per request, so the resolver can be constructed without a network service
    // and fails only when used.
    if (!service) throw LanguageModelBackendError::notConfigured();
    // The lambda owns its copies of the service pointer, body and token, so the blocking call does
    // not depend on this coroutine's variables.
    auto call = runBlocking(token, [service, body = std::move(body), token] {
        return service->request<ResolveConflictsResponse>(OstrelRequest::resolveConflicts(body), false, token);
    });
    co_return co_await std::move(call);
}

// Takes everything by value, so the service may go away meanwhile.
QCoro::Task<ConflictResolveOutput> runResolution(std::shared_ptr<SupabaseTokenProvider> tokenProvider,
                                                 ConflictResolutionService::Transport transport,
                                                 ConflictPromptInput input,
                                                 std::optional<ParsedConflictDocument> document,
                                                 base::CancellationToken token) {
    const auto count = static_cast<int>(input.hunks.size());
    // Without blocks the result is empty, and neither the session nor the network is touched. This
    // comes before the cancellation check, so a cancelled call with no blocks returns normally.
    if (count == 0) co_return ConflictResolveOutput{};
    token.throwIfCancelled();
    qCDebug(conflictResolutionLog, "resolving %d hunk(s), operation %s", count,
            input.operation ? kelvane::operationWord(*input.operation).c_str() : "stash");

    ResolveConflictsBody body{ConflictResolutionService::systemText(), ConflictPromptBuilder::buildPrompt(input), {}};
    // Blocks are numbered by their position from 1, and processedResolutions relies on the same
    // order to map answers back. Three blocks give 1, 2, 3, and an answer for 2 belongs to
    // hunks[1].
    for (int number = 1; number <= count; ++number) body.conflictNumbers.push_back(number);

    // Carries a caught exception out of its handler to be classified afterwards. It is still null
    // when the request starts, because a failed refresh has thrown by then.
    std::exception_ptr failure;
    // Asking the user to sign in would lead nowhere: say what is missing.
    if (tokenProvider && !tokenProvider->hasBackend()) throw AccountBackendError::notConfigured();
    if (tokenProvider) {
        try {
            co_await tokenProvider->ensureFresh();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // Only failures that end the session ask for a new sign-in. Any other refresh failure
            // is rethrown as it was.
            if (invalidatesSupabaseSession(failure)) throw ConflictResolutionError::authenticationRequired();
            std::rethrow_exception(failure);
        }
        // The refresh may have taken a while, so a call cancelled meanwhile stops before anything
        // is sent.
        token.throwIfCancelled();
    }

    auto request = transport(std::move(body), token);
    // Optional because the value is assigned inside the try block and read after it.
    std::optional<ResolveConflictsResponse> response;
    try {
        response = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The backend can turn away a session that was refreshed without error, so the request
        // needs its own test for this.
        if (isSupabaseAuthRejection(failure)) throw ConflictResolutionError::authenticationRequired();
        std::rethrow_exception(failure);
    }
    // A reply that arrives after cancellation is dropped instead of being processed.
    token.throwIfCancelled();

    // The document lives in this coroutine's frame, so the pointer stays valid for the call. A
    // null pointer skips the check of outside edits.
    co_return ConflictResolveOutput{ConflictResolutionService::processedResolutions(
        *response, input.hunks, input.hunkContext, document ? &*document : nullptr)};
}

}  // namespace

ConflictResolutionService::ConflictResolutionService(std::shared_ptr<SupabaseTokenProvider> tokenProvider,
                                                     const APIConfig& config, wirehaul::RetryPolicy::Sleeper sleeper)
    : tokenProvider_(std::move(tokenProvider)) {
    // The constructor argument has already been moved from, so the service must be built with the
    // member.
    auto service = OstrelServiceFactory::makeFunctionService(
        tokenProvider_, {OstrelServiceFactory::makeRetryPolicy(std::move(sleeper))}, config);
    // The transport shares ownership of the service, so a request in progress does not need this
    // object to stay alive.
    transport_ = [service](ResolveConflictsBody body, base::CancellationToken token) {
        return sendRequest(service, std::move(body), std::move(token));
    };
}

// Leaves the token provider null, so resolve skips the backend check and the session refresh and
// goes straight to the transport.
ConflictResolutionService::ConflictResolutionService(Transport transport) : transport_(std::move(transport)) {}

std::string ConflictResolutionService::systemText() {
    // If the bundled text is not found, the system text is empty and the request still goes out.
    return bundleText(QStringLiteral("ConflictResolutionInstructions")).value_or(QString()).toStdString();
}

QCoro::Task<ConflictResolveOutput> ConflictResolutionService::resolve(ConflictPromptInput input,
                                                                      std::optional<ParsedConflictDocument> document,
                                                                      base::CancellationToken token) const {
    return runResolution(tokenProvider_, transport_, std::move(input), std::move(document), std::move(token));
}

std::vector<ConflictHunkResolution> ConflictResolutionService::processedResolutions(
    const ResolveConflictsResponse& response, const std::vector<ConflictHunk>& hunks,
    const std::vector<HunkContext>& hunkContext, const ParsedConflictDocument* document) {
    const auto count = static_cast<int>(hunks.size());
    std::vector<ConflictHunkResolution> resolutions;
    for (const auto& answer : response.resolutions) {
        // The number comes from the reply and is used as an index below. With three blocks, 0 and
        // 4 are skipped, while 3 maps to index 2.
        if (answer.conflictNumber < 1 || answer.conflictNumber > count) continue;
        ConflictHunkResolution resolution{hunks[static_cast<std::size_t>(answer.conflictNumber - 1)].id,
                                          answer.resolvedCode, answer.explanation, answer.confidence, {}};
        for (const auto& edit : answer.outsideEdits) resolution.outsideEdits.push_back({edit.find, edit.replace});
        resolutions.push_back(std::move(resolution));
    }
    resolutions = postProcess(std::move(resolutions), hunks, hunkContext);
    if (document) resolutions = checkingFacts(std::move(resolutions), *document);
    log(resolutions);
    return resolutions;
}

std::vector<ConflictHunkResolution> ConflictResolutionService::postProcess(
    std::vector<ConflictHunkResolution> resolutions, const std::vector<ConflictHunk>& hunks,
    const std::vector<HunkContext>& hunkContext) {
    std::unordered_map<int, std::size_t> positions;
    // Positions are needed because context is stored by position while resolutions carry ids. For
    // a repeated id the first position is kept.
    for (std::size_t position = 0; position < hunks.size(); ++position) positions.try_emplace(hunks[position].id, position);

    const HunkContext noContext;
    for (auto& resolution : resolutions) {
        const auto found = positions.find(resolution.hunkID);
        if (found == positions.end()) continue;
        // If the context list is shorter than the block list, the missing entries count as empty.
        // Nothing is stripped then, but the marker check still runs.
        const HunkContext& context = found->second < hunkContext.size() ? hunkContext[found->second] : noContext;
        std::string stripped =
            ConflictResolutionPostProcessing::strippingEchoedContext(resolution.resolvedText, context.before, context.after);
        if (stripped != resolution.resolvedText) resolution.explanation += " [auto-repaired: echoed context lines removed]";
        // Checks the repaired text, so a marker line that was cut as an echo does not lower the
        // confidence.
        if (ConflictResolutionPostProcessing::containsConflictMarkers(stripped)) {
            resolution.explanation += " [downgraded: resolution still contains conflict markers]";
            resolution.confidence = 0;
        }
        // Stored last, because the comparison and the marker check above still need both texts.
        resolution.resolvedText = std::move(stripped);
    }
    return resolutions;
}

std::vector<ConflictHunkResolution> ConflictResolutionService::checkingFacts(
    std::vector<ConflictHunkResolution> resolutions, const ParsedConflictDocument& document) {
    for (auto& resolution : resolutions) {
        // Holds views into the resolution's own edits. The note must be built from them before the
        // resolution is replaced at the end of the loop.
        std::vector<std::string_view> failing;
        for (const auto& edit : resolution.outsideEdits) {
            // Each edit is tested alone against the unedited document. Edits that only clash with
            // one another are caught later, when the applier makes them in sequence.
            if (!ConflictResolutionApplier::canApply(document, edit)) failing.push_back(edit.find);
        }
        if (failing.empty()) continue;
        std::string note = "outside edit not found exactly once: ";
        // All failing search texts go into one note, so "a" and "b" are listed as "a | b" and the
        // resolution is downgraded once.
        for (std::size_t index = 0; index < failing.size(); ++index) {
            if (index > 0) note += " | ";
            note += failing[index];
        }
        resolution = resolution.downgraded(0.5, note);
    }
    return resolutions;
}

void ConflictResolutionService::log(const std::vector<ConflictHunkResolution>& resolutions) {
    // Leaves early so that no text is scanned for line breaks when debug output is off.
    if (!conflictResolutionLog().isDebugEnabled()) return;
    for (const auto& resolution : resolutions) {
        // Counts line breaks plus one, so "a\nb" is 2 lines and an empty text is reported as 1.
        const auto lines = std::count(resolution.resolvedText.begin(), resolution.resolvedText.end(), '\n') + 1;
        qCDebug(conflictResolutionLog, "hunk %d confidence %.2f lines %lld", resolution.hunkID, resolution.confidence,
                static_cast<long long>(lines));
    }
}

}  // namespace nemora
