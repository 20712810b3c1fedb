#pragma once

#include "Core/Utilities/Cancellation.h"
#include "Core/Utilities/Clock.h"
#include "DesignSystem/DesignAnimation.h"

#include <functional>
#include <optional>

class QWidget;

namespace nemora {

// A change a widget shows over time along one of the design motions: a
// progress from 0 to 1 read from the clock when the widget paints, the
// widget repainted each frame until the motion ends. The widget keeps what
// it moves from; starting again mid-way starts from 0. Timed by the clock
// alone, so tests step it with a manual clock.
class ClockedTransition {
public:
    static constexpr Clock::Duration frameInterval{16};

    // `onFrame` runs each frame and once at the end; by default it repaints
    // `owner`.
    ClockedTransition(QWidget& owner, Clock& clock, const DesignAnimation& motion,
                      std::function<void()> onFrame = {});
    ~ClockedTransition();
    ClockedTransition(const ClockedTransition&) = delete;
    ClockedTransition& operator=(const ClockedTransition&) = delete;

    void start();
    // Jumps to the end.
    void finish();
    bool isRunning() const;
    // The eased progress: 0 at the start, 1 at the end and while idle. A
    // spring may pass 1 on the way; see clampedProgress().
    double progress() const;
    // progress() kept within 0 and 1, for opacities and colours.
    double clampedProgress() const;

private:
    double timeFraction() const;
    void scheduleFrame();

    QWidget& owner_;
    Clock& clock_;
    DesignAnimation motion_;
    std::function<void()> onFrame_;
    std::optional<Clock::TimePoint> start_;
    std::optional<base::CancellationToken> frame_;
};

}  // namespace nemora
