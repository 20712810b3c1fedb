/*
 * Turns one loaded conflicted file into a model request, writes back the answers that may go in
 * and tells the caller how it ended. runNow works on its own copies, so the flow object may go
 * away while a run is waiting. The answers are filtered into `written` and rendered into the
 * document; rendered.allResolved then chooses between saving the file and writing it for review,
 * where summaryOf lists what stays open. What is thrown inside the try, cancellation included, is
 * turned into an Outcome below the catch.
 */
#include "Features/Conflict/Flows/ConflictAutoResolveFlow.h"

#include "Core/Services/Analytics/AnalyticsReporting.h"
#include "Core/Services/Analytics/AnalyticsType.h"
#include "Core/Services/Analytics/ConflictAnalyticsEvent.h"
#include "Core/Services/Analytics/GitAnalyticsMapping.h"
#include "Features/Conflict/Prompt/ConflictDocumentContext.h"
#include "Features/Conflict/Resolution/ConflictResolutionApplier.h"

#include <QString>

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace nemora {

namespace {

constexpr int contextLines = 6;
constexpr int skeletonMaxLines = 800;
constexpr int skeletonMaxBytes = 16000;
constexpr int skeletonWindowLines = 40;

QString fileExtension(const std::string& filePath) {
    // A leading dot names a hidden file, not an extension.
    std::string extension = std::filesystem::path(filePath).extension().string();
    // extension() keeps the dot, so "a.tar.gz" gives ".gz" and then "gz". A name without a dot,
    // such as "Makefile", stays empty.
    if (!extension.empty()) extension.erase(0, 1);
    return QString::fromStdString(extension);
}

// Asks the applier which of `written` went in, then walks the hunks in document order and gives
// each remaining one an entry: its suggestion, or nullopt when there is no answer for it. With
// five hunks, three applied, one answer held back for its outside edits and one missing,
// appliedCount is 3 and there are two entries, one of them empty, so manualCount is 2.
ConflictResolveSummary summaryOf(const ParsedConflictDocument& document,
                                 const std::vector<ConflictHunkResolution>& resolutions,
                                 const std::vector<ConflictHunkResolution>& written) {
    std::unordered_set<int> appliedIDs;
    for (const auto& applied : ConflictResolutionApplier::appliedResolutions(document, written)) {
        appliedIDs.insert(applied.hunkID);
    }
    std::unordered_map<int, const ConflictHunkResolution*> byID;
    // The map points into `resolutions`, which outlives it here. try_emplace keeps the first
    // answer when two carry the same hunk id.
    for (const auto& resolution : resolutions) byID.try_emplace(resolution.hunkID, &resolution);

    ConflictResolveSummary summary;
    summary.hunkCount = static_cast<int>(document.hunks.size());
    summary.appliedCount = static_cast<int>(appliedIDs.size());
    for (const auto& hunk : document.hunks) {
        if (appliedIDs.contains(hunk.id)) continue;
        const auto found = byID.find(hunk.id);
        summary.suggestions.push_back(found == byID.end() ? std::nullopt
                                                          : std::optional(ConflictSuggestion::from(*found->second)));
    }
    summary.manualCount = static_cast<int>(summary.suggestions.size());
    return summary;
}

}  // namespace

ConflictAutoResolveFlow::ConflictAutoResolveFlow(ConflictResolver& resolver, AnalyticsReporting& analyticsReporter,
                                                 ConflictFileLoader loader)
    : resolver_(&resolver), analyticsReporter_(&analyticsReporter), loader_(std::move(loader)) {}

QCoro::Task<ConflictAutoResolveFlow::Outcome> ConflictAutoResolveFlow::run(LoadedConflictSession session,
                                                                           base::CancellationToken token) const {
    return runNow(*this, std::move(session), std::move(token));
}

QCoro::Task<ConflictAutoResolveFlow::Outcome> ConflictAutoResolveFlow::runNow(ConflictAutoResolveFlow self,
                                                                              LoadedConflictSession session,
                                                                              base::CancellationToken token) {
    const ParsedConflictDocument& document = session.document;
    const AnalyticsConflictOperation op = analyticsConflictOperation(session.currentOperation);
    const auto hunkCount = static_cast<int>(document.hunks.size());
    const QString extension = fileExtension(session.filePath);
    self.analyticsReporter_->track(ConflictAnalyticsEvent::aiResolveRequested(op, hunkCount, extension));

    std::exception_ptr failure;
    try {
        // A resolver destroyed since the flow was made reads as null, and the run ends as
        // cancelled, not as failed.
        if (!self.resolver_) throw base::CancellationError();
        ConflictPromptInput input;
        input.hunks = document.hunks;
        input.oursBranch = session.origins.ours.branch();
        input.theirsBranch = session.origins.theirs.branch();
        input.filePath = session.filePath;
        input.operation = session.currentOperation;
        input.hunkContext = ConflictDocumentContext::hunkContext(document, contextLines);
        input.fileSkeleton =
            ConflictDocumentContext::fileSkeleton(document, skeletonMaxLines, skeletonMaxBytes, skeletonWindowLines);
        input.incomingChange = session.incomingChangeDescription;
        input.sideChanges = session.sideChangeDescriptions;
        input.sideHistories = session.sideHistories;
        auto request = self.resolver_->resolve(std::move(input), document, token);
        const ConflictResolveOutput output = co_await std::move(request);
        // A cancellation that arrived during the wait has to stop here, before the answer is
        // reported as completed or written to the file.
        token.throwIfCancelled();
        const std::vector<ConflictHunkResolution>& resolutions = output.resolutions;

        // Edits outside the blocks are code nobody read: such an answer is
        // only ever a suggestion, whatever its confidence.
        std::vector<ConflictHunkResolution> written;
        std::copy_if(resolutions.begin(), resolutions.end(), std::back_inserter(written),
                     [](const ConflictHunkResolution& resolution) { return resolution.outsideEdits.empty(); });
        const ParsedConflictDocument::Rendered rendered = ConflictResolutionApplier::applying(document, written);

        const auto confident = std::count_if(resolutions.begin(), resolutions.end(),
                                             [](const ConflictHunkResolution& resolution) { return resolution.isConfident(); });
        double confidenceSum = 0;
        for (const auto& resolution : resolutions) confidenceSum += resolution.confidence;
        const auto resolved = static_cast<qint64>(resolutions.size());
        // The figures cover all answers, also those held back for outside edits. Confidences of
        // 0.9, 0.6 and 0.3 average 1.8 / 3 = 0.6, and no answers give 0.0 without a division by
        // zero. The event precedes the write, so a write that then fails, other than by
        // cancellation, is followed by aiResolveFailed.
        self.analyticsReporter_->track(ConflictAnalyticsEvent::aiResolveCompleted(
            op, hunkCount, resolved, resolved == 0 ? 0.0 : confidenceSum / static_cast<double>(resolved),
            resolved - confident, rendered.allResolved, extension));

        if (rendered.allResolved) {
            // The text the document was parsed from goes along, so that a file edited during the
            // request can be refused.
            auto saving = self.loader_.save(session.filePath, rendered.content, session.workingText, hunkCount, token);
            co_await std::move(saving);
            co_return Outcome::complete();
        }
        auto writing = self.loader_.writeForReview(session.filePath, rendered.content, session.workingText, token);
        co_await std::move(writing);
        co_return Outcome::partial(summaryOf(document, resolutions, written));
    } catch (...) {
        failure = std::current_exception();
    }
    if (isCancellation(failure)) co_return Outcome::cancelled();
    self.analyticsReporter_->track(ConflictAnalyticsEvent::aiResolveFailed(op, analyticsType(failure)));
    co_return Outcome::failed(failure);
}

}  // namespace nemora
