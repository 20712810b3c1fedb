#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace nemora {

// Runs keyring writes and deletes one at a time, in the order they were
// posted, on one background thread: the GUI never waits for a keyring that is
// locked or slow, and a delete posted after a save can never overtake it.
class SecretWriteQueue {
public:
    SecretWriteQueue();
    ~SecretWriteQueue();
    SecretWriteQueue(const SecretWriteQueue&) = delete;
    SecretWriteQueue& operator=(const SecretWriteQueue&) = delete;

    static SecretWriteQueue& shared();

    // `work` must not throw and must not wait for this queue.
    void post(std::function<void()> work);
    // Posts `work` and blocks until it has run, after everything posted before.
    void run(const std::function<void()>& work);
    // Blocks until everything posted so far has run.
    void waitUntilIdle();

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> pending_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace nemora
