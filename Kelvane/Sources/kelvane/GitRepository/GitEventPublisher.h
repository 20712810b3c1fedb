#pragma once

#include <kelvane/Extensions/AsyncStream.h>
#include <kelvane/GitRepository/GitEvent.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kelvane {

// Delivers a repository's events to handlers and streams in registration
// order. Safe from any thread; handlers run on the sender's thread with no
// lock held, so a handler may register or remove handlers.
class GitEventPublisher : public std::enable_shared_from_this<GitEventPublisher> {
public:
    using Handler = std::function<void(const GitEvent&)>;
    using Id = std::uint64_t;

    class Observation {
    public:
        Observation() = default;
        Observation(Id id, std::weak_ptr<GitEventPublisher> publisher) : id_(id), publisher_(std::move(publisher)) {}
        Id id() const { return id_; }
        // Removes the registration; later sends no longer reach its handler.
        void cancel() const;

    private:
        Id id_ = 0;
        std::weak_ptr<GitEventPublisher> publisher_;
    };

    static std::shared_ptr<GitEventPublisher> create();

    Observation observe(Handler handler);

    // A new stream fed by a registration of its own; the registration goes
    // away when the consumer stops or drops the stream. It never finishes by
    // itself, and it keeps the publisher alive while it is open.
    AsyncStream<GitEvent> subscribe();

    void send(const GitEvent& event);

    // How many handlers and streams are registered now.
    std::size_t registrationCount() const;

private:
    GitEventPublisher() = default;
    void remove(Id id);

    // Two locks, never held together.
    mutable std::mutex handlersMutex_;
    std::unordered_map<Id, Handler> handlers_;
    Id nextId_ = 1;
    std::mutex orderMutex_;
    std::vector<Id> order_;
};

}  // namespace kelvane
