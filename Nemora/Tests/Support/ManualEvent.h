#pragma once

#include "Core/Utilities/EventLoopResume.h"

#include <coroutine>
#include <vector>

namespace nemora::testing {

// A one-shot event that coroutines await and the test sets; waiters resume on
// a later event-loop turn, as real asynchronous work would.
class ManualEvent {
public:
    struct Awaiter {
        ManualEvent* event;
        bool await_ready() const noexcept { return event->isSet_; }
        void await_suspend(std::coroutine_handle<> waiter) const { event->waiters_.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    Awaiter wait() { return Awaiter{this}; }

    void set() {
        isSet_ = true;
        auto waiters = std::move(waiters_);
        waiters_.clear();
        for (auto waiter : waiters) resumeOnEventLoop(waiter);
    }

    bool isSet() const { return isSet_; }
    std::size_t waiterCount() const { return waiters_.size(); }

private:
    bool isSet_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

}  // namespace nemora::testing
