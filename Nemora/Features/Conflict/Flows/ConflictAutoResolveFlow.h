#pragma once

#include "Core/Domain/Conflict/ConflictResolveSummary.h"
#include "Core/Utilities/Cancellation.h"
#include "Features/Conflict/Loading/ConflictFileLoader.h"
#include "Features/Conflict/Loading/LoadedConflictSession.h"
#include "Features/Conflict/Resolution/ConflictResolver.h"

#include <QCoroTask>
#include <QPointer>

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace nemora {

class AnalyticsReporting;

// Resolves one loaded conflicted file with the language model: asks for a
// resolution per block, writes the confident ones in, then saves and stages a
// file left without blocks, or writes the rest for review, unstaged. An
// answer that also edits the file outside the blocks is never written
// unseen: its block stays open with the answer as the suggestion. Used on the
// GUI thread; the resolver and the reporter must outlive the runs.
class ConflictAutoResolveFlow {
public:
    class Outcome {
    public:
        enum class Case {
            partial,    // blocks remain open; the file holds the rest, unstaged
            failed,     // the request, the save or the write failed
            complete,   // every block resolved; the file is saved and staged
            cancelled,
        };

        static Outcome partial(ConflictResolveSummary summary) { return Outcome(Case::partial, std::move(summary), {}); }
        static Outcome failed(std::exception_ptr error) { return Outcome(Case::failed, std::nullopt, std::move(error)); }
        static Outcome complete() { return Outcome(Case::complete, std::nullopt, {}); }
        static Outcome cancelled() { return Outcome(Case::cancelled, std::nullopt, {}); }

        Case kind() const { return kind_; }
        const std::optional<ConflictResolveSummary>& summary() const { return summary_; }
        const std::exception_ptr& error() const { return error_; }

    private:
        Outcome(Case kind, std::optional<ConflictResolveSummary> summary, std::exception_ptr error)
            : kind_(kind), summary_(std::move(summary)), error_(std::move(error)) {}

        Case kind_;
        std::optional<ConflictResolveSummary> summary_;
        std::exception_ptr error_;
    };

    ConflictAutoResolveFlow(ConflictResolver& resolver, AnalyticsReporting& analyticsReporter, ConflictFileLoader loader);

    // Never throws: every failure is an outcome, and is reported unless it is
    // a cancellation.
    QCoro::Task<Outcome> run(LoadedConflictSession session, base::CancellationToken token = base::CancellationToken::none()) const;

private:
    static QCoro::Task<Outcome> runNow(ConflictAutoResolveFlow self, LoadedConflictSession session,
                                       base::CancellationToken token);

    QPointer<ConflictResolver> resolver_;
    AnalyticsReporting* analyticsReporter_;
    ConflictFileLoader loader_;
};

}  // namespace nemora
