#pragma once

#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/EventLoopResume.h"

#include <QCoroTask>
#include <QtGlobal>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace nemora {

// Handles items strictly one at a time, in the order they were sent, on the
// GUI thread. `send` never waits: draining starts on a later event-loop turn,
// so items sent in one turn are handled by one draining task.
template <typename Item>
class SerialEventProcessor {
public:
    // The handler may watch the token to stop early after cancel().
    using Process = std::function<QCoro::Task<void>(Item, base::CancellationToken)>;
    using SimpleProcess = std::function<QCoro::Task<void>(Item)>;

    explicit SerialEventProcessor(Process process) : state_(std::make_shared<State>()) {
        state_->process = std::move(process);
    }
    explicit SerialEventProcessor(SimpleProcess process)
        : SerialEventProcessor(Process([process = std::move(process)](Item item, base::CancellationToken) {
              return process(std::move(item));
          })) {}

    // A drain still running stops after the item in progress.
    ~SerialEventProcessor() { cancel(); }

    SerialEventProcessor(const SerialEventProcessor&) = delete;
    SerialEventProcessor& operator=(const SerialEventProcessor&) = delete;

    void send(Item item) {
        state_->pending.push_back(std::move(item));
        if (state_->drainToken) return;  // the running drain reaches it
        base::CancellationToken token;
        state_->drainToken = token;
        const std::uint64_t drainId = ++state_->lastDrainId;
        drain(std::weak_ptr<State>(state_), token, drainId);
    }

    // Drops pending items and stops the drain after the item in progress (which
    // sees the cancellation through its token).
    void cancel() {
        if (state_->drainToken) {
            state_->drainToken->cancel();
            state_->drainToken.reset();
        }
        state_->pending.clear();
    }

    bool isDraining() const { return state_->drainToken.has_value(); }

private:
    struct State {
        std::deque<Item> pending;
        std::optional<base::CancellationToken> drainToken;
        std::uint64_t lastDrainId = 0;
        Process process;
    };

    // Holds the processor weakly until it starts: a processor released before
    // then is not kept alive. Once started it keeps the state until done.
    static QCoro::Task<void> drain(std::weak_ptr<State> weakState, base::CancellationToken token, std::uint64_t drainId) {
        co_await yieldToEventLoop();
        std::shared_ptr<State> state = weakState.lock();
        if (!state) co_return;
        while (!token.isCancelled() && !state->pending.empty()) {
            Item item = std::move(state->pending.front());
            state->pending.pop_front();
            try {
                co_await state->process(std::move(item), token);
            } catch (...) {
                // Handlers must not fail; one that does must not stall the queue.
                qWarning("SerialEventProcessor: an item handler threw; the failure is dropped");
            }
        }
        // A drain cancelled while inside an item must not clear a newer one.
        if (state->lastDrainId == drainId) state->drainToken.reset();
    }

    std::shared_ptr<State> state_;
};

}  // namespace nemora
