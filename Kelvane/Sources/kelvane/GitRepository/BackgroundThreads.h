#pragma once

#include <base/CancellationToken.h>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace kelvane {

// Owns threads that run work nobody waits for (a clone streaming progress),
// so that none outlives its owner: destruction cancels what still runs and
// joins every thread.
class BackgroundThreads {
public:
    BackgroundThreads() = default;
    ~BackgroundThreads();
    BackgroundThreads(const BackgroundThreads&) = delete;
    BackgroundThreads& operator=(const BackgroundThreads&) = delete;

    // Runs `work` on a new thread with a token that is cancelled when `token`
    // is, or when this owner is destroyed.
    void start(const base::CancellationToken& token, std::function<void(const base::CancellationToken&)> work);

    // Cancels every running thread and waits for all of them.
    void cancelAndJoin();

    // The process's owner of such threads, ended at exit.
    static BackgroundThreads& shared();

private:
    struct Entry {
        std::thread thread;
        base::CancellationToken token;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void joinFinished();

    std::mutex mutex_;
    std::list<Entry> entries_;
};

}  // namespace kelvane
