#include <kelvane/GitRepository/GitEventPublisher.h>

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
    // The handler keeps the producer side and the termination keeps the
    // publisher; the cycle ends when the consumer stops or drops the stream,
    // whose termination removes the registration and with it the handler.
    Observation observation = observe([continuation](const GitEvent& event) { continuation.yield(event); });
    auto self = shared_from_this();
    continuation.onTermination([self, id = observation.id()](auto) { self->remove(id); });
    return std::move(stream);
}

void GitEventPublisher::send(const GitEvent& event) {
    std::vector<Id> order;
    {
        std::lock_guard lock(orderMutex_);
        order = order_;
    }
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

void GitEventPublisher::remove(Id id) {
    // The handler is destroyed after the lock is released: what it captured
    // may itself end a stream whose termination removes a registration.
    Handler removed;
    {
        std::lock_guard lock(handlersMutex_);
        auto it = handlers_.find(id);
        if (it != handlers_.end()) {
            removed = std::move(it->second);
            handlers_.erase(it);
        }
    }
    {
        std::lock_guard lock(orderMutex_);
        order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
    }
}

std::size_t GitEventPublisher::registrationCount() const {
    std::lock_guard lock(handlersMutex_);
    return handlers_.size();
}

}  // namespace kelvane
