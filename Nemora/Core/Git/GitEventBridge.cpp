#include "Core/Git/GitEventBridge.h"

#include <QMetaObject>
#include <QPointer>

#include <deque>
#include <mutex>

namespace nemora {

struct GitEventBridge::Shared {
    explicit Shared(kelvane::AsyncStream<kelvane::GitEvent> stream) : events(std::move(stream)) {}

    kelvane::AsyncStream<kelvane::GitEvent> events;
    std::mutex mutex;
    std::deque<kelvane::GitEvent> pending;
    bool deliveryPosted = false;
    bool ended = false;
    bool stopped = false;
};

GitEventBridge::GitEventBridge(kelvane::AsyncStream<kelvane::GitEvent> events, QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>(std::move(events))) {
    // The reader only posts to `this`; stop() joins it before `this` goes, and
    // Qt drops events posted to an object that no longer exists.
    reader_ = std::thread([shared = shared_, receiver = this] {
        for (;;) {
            std::optional<kelvane::GitEvent> event;
            try {
                event = shared->events.next();
            } catch (...) {
                // A stream that failed has ended all the same.
            }
            std::lock_guard lock(shared->mutex);
            if (shared->stopped) return;
            if (event) {
                shared->pending.push_back(std::move(*event));
            } else {
                shared->ended = true;
            }
            if (!shared->deliveryPosted) {
                shared->deliveryPosted = true;
                QMetaObject::invokeMethod(receiver, &GitEventBridge::deliverPending, Qt::QueuedConnection);
            }
            if (shared->ended) return;
        }
    });
}

GitEventBridge::~GitEventBridge() {
    stop();
}

void GitEventBridge::stop() {
    stopped_ = true;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopped = true;
        shared_->pending.clear();
    }
    // Wakes the reader if it waits for the next event.
    shared_->events.cancel();
    if (reader_.joinable()) reader_.join();
}

bool GitEventBridge::isRunning() const {
    return !stopped_ && !finishedReported_;
}

void GitEventBridge::deliverPending() {
    std::deque<kelvane::GitEvent> batch;
    bool ended = false;
    {
        std::lock_guard lock(shared_->mutex);
        batch.swap(shared_->pending);
        shared_->deliveryPosted = false;
        ended = shared_->ended;
    }
    QPointer<GitEventBridge> self(this);
    for (const kelvane::GitEvent& event : batch) {
        // A receiver may stop or delete the bridge from its slot.
        if (!self || stopped_) return;
        emit eventReceived(event);
    }
    if (!self || stopped_) return;
    if (ended && !finishedReported_) {
        finishedReported_ = true;
        if (reader_.joinable()) reader_.join();
        emit finished();
    }
}

}  // namespace nemora
