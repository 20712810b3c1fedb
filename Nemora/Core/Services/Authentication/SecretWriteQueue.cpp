/*
 * Runs posted closures in order on one worker thread. The mutex guards the pending list and both
 * flags, and a single condition variable serves the worker waiting for work as well as callers
 * waiting for idleness.
 */
#include "Core/Services/Authentication/SecretWriteQueue.h"

#include <exception>
#include <future>

namespace nemora {

SecretWriteQueue::SecretWriteQueue() : thread_([this] { loop(); }) {}

SecretWriteQueue::~SecretWriteQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // What was posted still runs: a sign-out must reach the keyring.
    thread_.join();
}

SecretWriteQueue& SecretWriteQueue::shared() {
    static SecretWriteQueue instance;
    return instance;
}

void SecretWriteQueue::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(work));
    }
    changed_.notify_all();
}

void SecretWriteQueue::run(const std::function<void()>& work) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    // Capturing locals by reference is sound because get() below blocks until the closure has
    // finished with them; it also rethrows what work threw.
    post([&work, &done] {
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get();
}

void SecretWriteQueue::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pending_.empty() && !running_; });
}

void SecretWriteQueue::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Stopping only ends the wait; the loop returns once the list is empty.
        changed_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (pending_.empty()) return;
        std::function<void()> work = std::move(pending_.front());
        pending_.pop_front();
        // Set under the same lock as the pop, so waitUntilIdle() cannot mistake a closure in
        // progress for idleness.
        running_ = true;
        // Released while work runs, so that post() does not block behind it.
        lock.unlock();
        work();
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}

}  // namespace nemora
