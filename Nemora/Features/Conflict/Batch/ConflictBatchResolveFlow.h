#pragma once

#include "Core/Git/ConflictBatchResolveFlowProtocol.h"
#include "Core/Utilities/Cancellation.h"
#include "Features/Conflict/Flows/ConflictAutoResolveFlow.h"
#include "Features/Conflict/Loading/ConflictLoadResult.h"

#include <QCoroTask>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace nemora {

class AnalyticsReporting;
class Clock;
class ConflictResolver;
class RepositoryContext;

// Resolves the conflicted files of a round with the language model: each file
// is loaded, then handed to the single-file flow, at most three at a time,
// started in list order, the next one as soon as one ends. Every outcome is
// recorded in the progress; the round itself never fails. Files whose turn
// comes after the progress's task was cancelled are marked cancelled without
// being touched. GUI thread; the flow and the progress outlive a round.
class ConflictBatchResolveFlow final : public ConflictBatchResolveFlowProtocol {
public:
    // Bounds the language-model requests a batch has open at once.
    static constexpr std::size_t maxConcurrentFiles = 3;

    using Load = std::function<QCoro::Task<ConflictLoadResult>(kelvane::WorkingTreeFile, base::CancellationToken)>;
    using Resolve =
        std::function<QCoro::Task<ConflictAutoResolveFlow::Outcome>(LoadedConflictSession, base::CancellationToken)>;

    ConflictBatchResolveFlow(Load load, Resolve resolve, Clock& clock);
    // The application's flow: the loader's copies share its gate, so that
    // loads, saves and review writes run one at a time while the requests
    // overlap. The resolver is kept for the flow's life.
    ConflictBatchResolveFlow(ConflictFileLoader loader, std::unique_ptr<ConflictResolver> resolver,
                             AnalyticsReporting& analyticsReporter, Clock& clock);
    ~ConflictBatchResolveFlow() override;

    QCoro::Task<RoundOutcome> resolveRound(std::vector<kelvane::WorkingTreeFile> files,
                                           ConflictBatchResolveProgress& progress) override;

    // Makes the application's flow for the repository, with a new gate and a
    // new resolver per flow. The context and the reporter outlive the factory.
    static Factory factory(RepositoryContext& context, AnalyticsReporting& analyticsReporter, Clock& clock);

private:
    struct Lanes;

    QCoro::Task<void> runLane(std::shared_ptr<Lanes> lanes, ConflictBatchResolveProgress& progress);
    // Never throws: every end of the file is a state.
    QCoro::Task<void> resolveFile(std::size_t index, ConflictBatchResolveProgress& progress, base::CancellationToken token);

    std::unique_ptr<ConflictResolver> resolver_;
    Load load_;
    Resolve resolve_;
    Clock& clock_;
};

}  // namespace nemora
