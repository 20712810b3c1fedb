/*
 * Takes the conflicted files of a round through loading and resolving on a few coroutine lanes and
 * records every step in the progress. resolveRound fills the progress with pending entries, starts
 * the lanes, waits for them and reads the round's outcome from the final states. The lanes draw
 * indexes from one shared counter, which needs no lock because they run on one thread and give way
 * to each other only at a co_await. resolveFile turns what its two steps throw into a state, so
 * one file's failure leaves its lane free for the next.
 */
#include "Features/Conflict/Batch/ConflictBatchResolveFlow.h"

#include "Core/Git/RepositoryContext.h"
#include "Core/Managers/ConflictManager.h"
#include "Core/Services/ErrorReporting.h"
#include "Core/Utilities/Clock.h"
#include "Core/Utilities/SerialGate.h"
#include "Features/Conflict/Resolution/ConflictResolver.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <optional>

namespace nemora {

using FileState = ConflictBatchResolveProgress::FileState;

namespace {

// Rewrites only the state, so the file and its start time stay as they were. The index is checked
// again because the list may have changed while the file's coroutine was suspended; a result
// without an entry is dropped.
void settle(ConflictBatchResolveProgress& progress, std::size_t index, FileState state) {
    if (index >= progress.files().size()) return;
    auto entry = progress.files()[index];
    entry.state = std::move(state);
    progress.setFile(index, std::move(entry));
}

// A cancellation can arrive as an exception too, and is kept apart so that the row does not show
// it as an error message.
FileState failedState(const std::exception_ptr& error) {
    return isCancellation(error) ? FileState::of(FileState::Case::cancelled) : FileState::failed(errorMessage(error));
}

// What a loaded file ends as without the resolver: nothing when its blocks
// are left to resolve.
std::optional<FileState> stateWithoutResolving(const ConflictLoadResult& loaded) {
    switch (loaded.kind()) {
        case ConflictLoadResult::Case::notContentConflict: return FileState::of(FileState::Case::notContentConflict);
        case ConflictLoadResult::Case::autoResolved: return FileState::of(FileState::Case::resolved);
        case ConflictLoadResult::Case::loaded: break;
    }
    return std::nullopt;
}

// A partial outcome without a summary still asks for review, with a default summary in its place.
// Cancelled leaves the switch for the last return.
FileState stateAfter(const ConflictAutoResolveFlow::Outcome& outcome) {
    using Case = ConflictAutoResolveFlow::Outcome::Case;
    switch (outcome.kind()) {
        case Case::complete: return FileState::of(FileState::Case::resolved);
        case Case::partial: return FileState::needsReview(outcome.summary().value_or(ConflictResolveSummary{}));
        case Case::failed: return failedState(outcome.error());
        case Case::cancelled: break;
    }
    return FileState::of(FileState::Case::cancelled);
}

}  // namespace

// What the lanes of one round share: the next file to start.
struct ConflictBatchResolveFlow::Lanes {
    // Index of the first file no lane has taken. It only grows, so no file runs twice in a round.
    std::size_t next = 0;
    std::size_t count = 0;
    // Taken once when the round starts, so all lanes obey the same cancellation.
    base::CancellationToken token;
};

ConflictBatchResolveFlow::ConflictBatchResolveFlow(Load load, Resolve resolve, Clock& clock)
    : load_(std::move(load)), resolve_(std::move(resolve)), clock_(clock) {}

// The resolver is stored first because the single-file flow is built on a reference to it. Its
// member is declared before the two functions and so is destroyed after them.
ConflictBatchResolveFlow::ConflictBatchResolveFlow(ConflictFileLoader loader, std::unique_ptr<ConflictResolver> resolver,
                                                   AnalyticsReporting& analyticsReporter, Clock& clock)
    : resolver_(std::move(resolver)), clock_(clock) {
    // This lambda copies the loader, so it has to be made before the loader is moved into the
    // single-file flow below.
    load_ = [loader](kelvane::WorkingTreeFile file, base::CancellationToken token) {
        return loader.load(std::move(file), std::move(token));
    };
    ConflictAutoResolveFlow autoResolve(*resolver_, analyticsReporter, std::move(loader));
    resolve_ = [autoResolve](LoadedConflictSession session, base::CancellationToken token) {
        return autoResolve.run(std::move(session), std::move(token));
    };
}

// Defined here, where ConflictResolver is a complete type; the header only declares it, and the
// unique_ptr could not delete it there.
ConflictBatchResolveFlow::~ConflictBatchResolveFlow() = default;

ConflictBatchResolveFlowProtocol::Factory ConflictBatchResolveFlow::factory(RepositoryContext& context,
                                                                            AnalyticsReporting& analyticsReporter,
                                                                            Clock& clock) {
    QPointer<RepositoryContext> weakContext(&context);
    AnalyticsReporting* analytics = &analyticsReporter;
    Clock* flowClock = &clock;
    return [weakContext, analytics, flowClock]() -> std::unique_ptr<ConflictBatchResolveFlowProtocol> {
        // The context is watched weakly, so a factory called after the repository is gone gives
        // null and callers must expect that. The reporter and the clock are plain pointers and
        // must still exist.
        if (!weakContext) return nullptr;
        ConflictFileLoader loader(weakContext->repository(), weakContext->conflictManager(), *analytics,
                                  std::make_shared<SerialGate>());
        return std::make_unique<ConflictBatchResolveFlow>(std::move(loader), std::make_unique<ConflictResolver>(),
                                                          *analytics, *flowClock);
    };
}

QCoro::Task<ConflictBatchResolveFlowProtocol::RoundOutcome> ConflictBatchResolveFlow::resolveRound(
    std::vector<kelvane::WorkingTreeFile> files, ConflictBatchResolveProgress& progress) {
    std::vector<ConflictBatchResolveProgress::FileProgress> entries;
    entries.reserve(files.size());
    for (auto& file : files) entries.push_back({std::move(file), FileState::of(FileState::Case::pending), std::nullopt});
    // The files go in before the phase, so that whoever hears of the phase change already finds
    // this round's entries.
    progress.setFiles(std::move(entries));
    progress.setPhase(ConflictBatchResolveProgress::Phase{});

    auto lanes = std::make_shared<Lanes>();
    lanes->count = progress.files().size();
    lanes->token = progress.task().value_or(base::CancellationToken::none());

    // Each lane takes the next file when its own ends, so at most this many
    // files are in flight and they start in list order.
    std::vector<QCoro::Task<void>> running;
    // Two files get two lanes and ten get three. An empty round gets none and goes straight to the
    // outcome.
    const std::size_t laneCount = std::min(lanes->count, maxConcurrentFiles);
    running.reserve(laneCount);
    // A QCoro task runs as soon as it is called, up to its first suspension, so this loop already
    // starts the first files, in list order.
    for (std::size_t i = 0; i < laneCount; ++i) running.push_back(runLane(lanes, progress));
    // The lanes overlap although they are awaited in turn, so the wait is as long as the slowest
    // lane and not the sum.
    for (auto& lane : running) co_await std::move(lane);

    const auto& settled = progress.files();
    const auto is = [](FileState::Case kind) {
        return [kind](const ConflictBatchResolveProgress::FileProgress& file) { return file.state.kind == kind; };
    };
    // Cancellation is tested first and wins over the rest: one cancelled file is enough, and so is
    // a token cancelled after the last file had settled.
    if (lanes->token.isCancelled() || std::any_of(settled.begin(), settled.end(), is(FileState::Case::cancelled))) {
        co_return RoundOutcome::cancelled;
    }
    // Two resolved files and one left for review give needsAttention. An empty list counts as all
    // resolved, since no file contradicts it.
    if (std::all_of(settled.begin(), settled.end(), is(FileState::Case::resolved))) co_return RoundOutcome::allResolved;
    co_return RoundOutcome::needsAttention;
}

// The lanes are held by value, which keeps the shared counter alive for as long as any lane is
// suspended.
QCoro::Task<void> ConflictBatchResolveFlow::runLane(std::shared_ptr<Lanes> lanes,
                                                    ConflictBatchResolveProgress& progress) {
    while (lanes->next < lanes->count) {
        // The index is taken and the counter moved on before anything is awaited, so no other lane
        // can get the same file. With five files the lanes begin with 0, 1 and 2, and whichever
        // ends first takes 3.
        const std::size_t index = lanes->next++;
        auto resolving = resolveFile(index, progress, lanes->token);
        co_await std::move(resolving);
    }
}

QCoro::Task<void> ConflictBatchResolveFlow::resolveFile(std::size_t index, ConflictBatchResolveProgress& progress,
                                                        base::CancellationToken token) {
    // After a cancellation the lanes still go through the remaining indexes, but each file is only
    // marked, not loaded.
    if (token.isCancelled()) {
        settle(progress, index, FileState::of(FileState::Case::cancelled));
        co_return;
    }
    // Works on a copy, so the file stays valid across the awaits whatever happens to the
    // progress's list meanwhile.
    auto entry = progress.files()[index];
    entry.state = FileState::of(FileState::Case::resolving);
    entry.startedAt = clock_.now();
    progress.setFile(index, entry);

    std::optional<ConflictLoadResult> loaded;
    std::exception_ptr error;
    try {
        auto loading = load_(entry.file, token);
        loaded = co_await std::move(loading);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        settle(progress, index, failedState(error));
        co_return;
    }
    if (const auto unresolved = stateWithoutResolving(*loaded)) {
        settle(progress, index, *unresolved);
        co_return;
    }

    std::optional<ConflictAutoResolveFlow::Outcome> outcome;
    try {
        // Only a loaded file with blocks left gets this far, so its session is read without a
        // check.
        auto resolving = resolve_(*loaded->session(), token);
        outcome = co_await std::move(resolving);
    } catch (...) {
        // The single-file flow ends every failure as an outcome; this is a
        // last guard so one file never ends the round.
        error = std::current_exception();
    }
    // The error has to be looked at first: when the step threw, there is no outcome to read.
    settle(progress, index, error ? failedState(error) : stateAfter(*outcome));
}

}  // namespace nemora
