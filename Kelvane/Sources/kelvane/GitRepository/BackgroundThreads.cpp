/*
 * Runs each piece of work on its own thread with its own token, linked to the caller's for as long
 * as the work runs. Finished threads stay in the list until the next start joins them;
 * cancelAndJoin ends the rest.
 */
#include <kelvane/GitRepository/BackgroundThreads.h>

namespace kelvane {

BackgroundThreads::~BackgroundThreads() { cancelAndJoin(); }

BackgroundThreads& BackgroundThreads::shared() {
    static BackgroundThreads threads;
    return threads;
}

void BackgroundThreads::start(const base::CancellationToken& token, std::function<void(const base::CancellationToken&)> work) {
    joinFinished();
    base::CancellationToken own;
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(mutex_);
    entries_.push_back(Entry{std::thread([token, own, done, work = std::move(work)] {
                                 const auto link = token.onCancel([own] { own.cancel(); });
                                 work(own);
                                 // Unlinked once the work is over, so a caller's long-lived token
                                 // does not collect callbacks of finished work.
                                 token.removeCallback(link);
                                 done->store(true);
                             }),
                             own, done});
}

void BackgroundThreads::cancelAndJoin() {
    std::list<Entry> entries;
    {
        // The list is swapped out so that the joins run without the lock; work that itself calls
        // start could otherwise never finish.
        std::lock_guard lock(mutex_);
        entries.swap(entries_);
    }
    // All are cancelled before the first join, so the threads wind down side by side.
    for (auto& entry : entries) entry.token.cancel();
    for (auto& entry : entries) entry.thread.join();
}

void BackgroundThreads::joinFinished() {
    std::list<Entry> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            // Taken before the splice, which moves the node into the other list.
            auto next = std::next(it);
            if (it->done->load()) finished.splice(finished.end(), entries_, it);
            it = next;
        }
    }
    for (auto& entry : finished) entry.thread.join();
}

}  // namespace kelvane
