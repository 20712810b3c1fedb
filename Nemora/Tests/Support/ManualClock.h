#pragma once

#include "Core/Utilities/Clock.h"

#include <QPointer>

#include <cstdint>
#include <vector>

namespace nemora::testing {

// A clock that moves only when the test says so. Timers due within an
// advance() fire inside it, in the order they fall due (ties in the order
// they were set), each seeing now() at its own due time.
class ManualClock : public Clock {
public:
    TimePoint now() const override { return now_; }
    base::CancellationToken singleShot(Duration delay, const QObject* context, std::function<void()> action) override;

    void advance(Duration by);

    // Timers set and neither fired nor cancelled.
    std::size_t pendingTimerCount() const;

private:
    struct Timer {
        TimePoint due;
        std::uint64_t order;
        QPointer<const QObject> context;
        bool hasContext;
        base::CancellationToken handle;
        std::function<void()> action;
    };

    TimePoint now_{};
    std::uint64_t nextOrder_ = 0;
    std::vector<Timer> timers_;
};

}  // namespace nemora::testing
