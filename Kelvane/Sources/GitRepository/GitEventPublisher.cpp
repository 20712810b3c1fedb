/*
 * Delivers events to registered handlers in the order they were registered. The handlers and their
 * order sit under separate mutexes, which are taken one after the other and never together, so
 * there is no lock order to keep. Ids link the two.
 */
#include "GitRepository/GitEventPublisher.h"

#include <algorithm>

namespace kelvane {

void GitEventPublisher::Observation::cancel() const {
    if (auto publisher = publisher_.lock()) publisher->remove(id_);
}

std::shared_ptr<GitEventPublisher> GitEventPublisher::create() {
    return std::shared_ptr<GitEventPublisher>(new GitEventPublisher());
}

GitEventPublisher::Observation GitEventPublisher::observe(Handler handler) {
    Id id = 0;
    {
        std::lock_guard lock(handlersMutex_);
        id = nextId_++;
        handlers_.emplace(id, std::move(handler));
    }
    {
        std::lock_guard lock(orderMutex_);
        order_.push_back(id);
    }
    return Observation(id, weak_from_this());
}

AsyncStream<GitEvent> GitEventPublisher::subscribe() {
    auto [stream, continuation] = AsyncStream<GitEvent>::makeStream();
    // The handler holds only a weak producer side: when the consumer ends the
    // stream, the termination removes the registration, which drops the handler.
    Observation observation = observe([continuation](const GitEvent& event) { continuation.yield(event); });
    auto self = shared_from_this();
    // The strong reference keeps the publisher alive for as long as the stream's termination
    // handler exists.
    continuation.onTermination([self, id = observation.id()](auto) { self->remove(id); });
    return std::move(stream);
}

void GitEventPublisher::send(const GitEvent& event) {
    std::vector<Id> order;
    {
        std::lock_guard lock(orderMutex_);
        order = order_;
    }
    // Handlers run on copies with no lock held, so one may call observe or remove. A handler
    // removed after this copy still gets the current event.
    std::unordered_map<Id, Handler> handlers;
    {
        std::lock_guard lock(handlersMutex_);
        handlers = handlers_;
    }
    for (Id id : order) {
        auto it = handlers.find(id);
        if (it != handlers.end()) it->second(event);
    }
}

// An unknown or already removed id changes nothing, so removing twice is harmless.
void GitEventPublisher::remove(Id id) {
    {
        std::lock_guard lock(handlersMutex_);
        handlers_.erase(id);
    }
    std::lock_guard lock(orderMutex_);
    order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
}

}  // namespace kelvane
