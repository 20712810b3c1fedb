#pragma once

// Stands in for the language-model resolution of conflicted files. Each
// round does what a real round does to the progress (its files, all pending;
// the phase back to resolving), runs `onRound` (a test may resolve the files
// for real there), and answers with the next scripted outcome; the last one
// repeats. With `holdRounds`, a round waits until release() or until the
// progress's task is cancelled, which ends it as cancelled.
//
//   auto rounds = std::make_shared<StubConflictRounds>();
//   rounds->outcomes = {RoundOutcome::allResolved};
//   RepositoryActions actions{..., rounds->factory()};

#include "Core/Git/ConflictBatchResolveFlowProtocol.h"
#include "Support/ManualEvent.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nemora::testing {

class StubConflictRounds : public std::enable_shared_from_this<StubConflictRounds> {
public:
    using RoundOutcome = ConflictBatchResolveFlowProtocol::RoundOutcome;

    std::deque<RoundOutcome> outcomes{RoundOutcome::allResolved};
    std::function<void(const std::vector<kelvane::WorkingTreeFile>&)> onRound;
    bool holdRounds = false;

    // The paths of each round, and the round number the progress showed.
    std::vector<std::vector<std::string>> roundPaths;
    std::vector<int> roundNumbers;
    int flowsMade = 0;

    ConflictBatchResolveFlowProtocol::Factory factory() {
        std::weak_ptr<StubConflictRounds> weak = weak_from_this();
        return [weak]() -> std::unique_ptr<ConflictBatchResolveFlowProtocol> {
            auto rounds = weak.lock();
            if (rounds) ++rounds->flowsMade;
            return std::make_unique<Flow>(rounds);
        };
    }

    bool isHolding() const { return gate_ && !gate_->isSet() && gate_->waiterCount() > 0; }
    void release() {
        if (gate_) gate_->set();
    }

private:
    class Flow final : public ConflictBatchResolveFlowProtocol {
    public:
        explicit Flow(std::shared_ptr<StubConflictRounds> rounds) : rounds_(std::move(rounds)) {}

        QCoro::Task<RoundOutcome> resolveRound(std::vector<kelvane::WorkingTreeFile> files,
                                               ConflictBatchResolveProgress& progress) override {
            auto rounds = rounds_;
            std::vector<ConflictBatchResolveProgress::FileProgress> pending;
            std::vector<std::string> paths;
            for (const auto& file : files) {
                pending.push_back({file, {}, std::nullopt});
                paths.push_back(file.path());
            }
            progress.setFiles(std::move(pending));
            progress.setPhase({});
            rounds->roundPaths.push_back(paths);
            rounds->roundNumbers.push_back(progress.round());
            const auto token = progress.task().value_or(base::CancellationToken());
            if (rounds->holdRounds) {
                auto gate = std::make_shared<ManualEvent>();
                rounds->gate_ = gate;
                const auto id = token.onCancel([gate] {
                    if (!gate->isSet()) gate->set();
                });
                co_await gate->wait();
                token.removeCallback(id);
            }
            if (token.isCancelled()) co_return RoundOutcome::cancelled;
            if (rounds->onRound) rounds->onRound(files);
            const auto outcome = rounds->outcomes.front();
            if (rounds->outcomes.size() > 1) rounds->outcomes.pop_front();
            co_return outcome;
        }

    private:
        std::shared_ptr<StubConflictRounds> rounds_;
    };

    std::shared_ptr<ManualEvent> gate_;
};

}  // namespace nemora::testing
