#pragma once

#include "Core/Domain/Conflict/ParsedConflictDocument.h"
#include "Core/Services/Authentication/APIConfig.h"
#include "Core/Services/Backend/ResolveConflictsBody.h"
#include "Core/Services/Backend/ResolveConflictsResponse.h"
#include "Core/Utilities/Cancellation.h"
#include "Features/Conflict/Prompt/ConflictPromptInput.h"
#include "Features/Conflict/Resolution/ConflictResolveOutput.h"

#include <wirehaul/Service/RetryPolicy.h>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nemora {

class SupabaseTokenProvider;

// Asks the language-model backend to resolve the conflict blocks of one
// file and makes the answers safe to apply: answers mapped back to blocks,
// echoed context removed, answers that keep conflict markers or propose
// outside edits that do not fit the file marked as not confident. Lives on
// the GUI thread.
class ConflictResolutionService {
public:
    // Sends one "resolve-conflicts" request and returns the decoded answer.
    using Transport =
        std::function<QCoro::Task<ResolveConflictsResponse>(ResolveConflictsBody body, base::CancellationToken token)>;

    // Over the configured backend with the backend retry policy (its sleeper
    // is for tests), freshening `tokenProvider`'s session before each
    // request. Without a usable backend address every request fails with
    // LanguageModelBackendError::notConfigured.
    explicit ConflictResolutionService(std::shared_ptr<SupabaseTokenProvider> tokenProvider,
                                       const APIConfig& config = APIConfig::current(),
                                       wirehaul::RetryPolicy::Sleeper sleeper = {});
    // Around a given transport, without a session to freshen.
    explicit ConflictResolutionService(Transport transport);

    // Resolutions for `input`'s blocks. With `document`, outside edits that do
    // not occur exactly once in it cap their resolution's confidence at 0.5.
    // No blocks: an empty output, and nothing is sent. A session that is gone
    // or turned away throws ConflictResolutionError::authenticationRequired;
    // every other failure passes through unchanged. The service may be
    // destroyed while the task runs.
    QCoro::Task<ConflictResolveOutput> resolve(ConflictPromptInput input,
                                               std::optional<ParsedConflictDocument> document = std::nullopt,
                                               base::CancellationToken token = base::CancellationToken::none()) const;

    // The bundled instructions, or the empty text when they are missing.
    static std::string systemText();

    // The answer's resolutions for conflicts 1 to n of `hunks`, repaired and
    // checked; answers for other numbers are dropped.
    static std::vector<ConflictHunkResolution> processedResolutions(const ResolveConflictsResponse& response,
                                                                    const std::vector<ConflictHunk>& hunks,
                                                                    const std::vector<HunkContext>& hunkContext,
                                                                    const ParsedConflictDocument* document);

private:
    static std::vector<ConflictHunkResolution> postProcess(std::vector<ConflictHunkResolution> resolutions,
                                                           const std::vector<ConflictHunk>& hunks,
                                                           const std::vector<HunkContext>& hunkContext);
    static std::vector<ConflictHunkResolution> checkingFacts(std::vector<ConflictHunkResolution> resolutions,
                                                             const ParsedConflictDocument& document);
    static void log(const std::vector<ConflictHunkResolution>& resolutions);

    std::shared_ptr<SupabaseTokenProvider> tokenProvider_;
    Transport transport_;
};

}  // namespace nemora
