/*
 * Keeps timers in an unsorted list and searches it afresh for the earliest on each pass of
 * advance(), so a timer set by a running action can still fire in the same call.
 */
#include "Support/ManualClock.h"

#include <algorithm>

namespace nemora::testing {

base::CancellationToken ManualClock::singleShot(Duration delay, const QObject* context, std::function<void()> action) {
    base::CancellationToken handle;
    // A null QPointer means either no context or a destroyed one; the flag tells them apart.
    timers_.push_back(Timer{now_ + delay, nextOrder_++, context, context != nullptr, handle, std::move(action)});
    return handle;
}

void ManualClock::advance(Duration by) {
    const TimePoint target = now_ + by;
    for (;;) {
        auto due = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (due == timers_.end() || due->due > target) break;
        // Taken out before it runs, since its action may call singleShot() and reallocate the
        // list.
        Timer timer = std::move(*due);
        timers_.erase(due);
        // A negative delay gives a due time already past; max keeps the clock from stepping back.
        now_ = std::max(now_, timer.due);
        if (timer.handle.isCancelled() || (timer.hasContext && timer.context.isNull())) continue;
        timer.action();
    }
    now_ = target;
}

std::size_t ManualClock::pendingTimerCount() const {
    return static_cast<std::size_t>(std::count_if(timers_.begin(), timers_.end(), [](const Timer& timer) {
        return !timer.handle.isCancelled() && !(timer.hasContext && timer.context.isNull());
    }));
}

}  // namespace nemora::testing
