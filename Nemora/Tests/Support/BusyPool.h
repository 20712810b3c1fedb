#pragma once

#include "Core/Utilities/BlockingCall.h"

#include <QSemaphore>
#include <QThreadPool>

#include <utility>

namespace nemora::testing {

// Keeps every thread of the blocking pool busy, so work handed to it waits
// until release(): whatever awaits that work is then surely still suspended
// when the test looks.
class BusyPool {
public:
    BusyPool() {
        QThreadPool& pool = blockingCallPool();
        threads_ = pool.maxThreadCount();
        for (int i = 0; i < threads_; ++i) {
            pool.start([this] {
                started_.release();
                gate_.acquire();
            });
        }
        started_.acquire(threads_);
    }
    ~BusyPool() { release(); }
    BusyPool(const BusyPool&) = delete;
    BusyPool& operator=(const BusyPool&) = delete;

    void release() {
        if (const int held = std::exchange(threads_, 0); held > 0) gate_.release(held);
    }

private:
    int threads_ = 0;
    QSemaphore started_;
    QSemaphore gate_;
};

}  // namespace nemora::testing
